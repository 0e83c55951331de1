#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rollbook {

// What is wrong with the workbook at `path`: a member of its zip container that does not
// inflate to the size and checksum its directory gives, or an XML member that does not end
// with the end tag of its root element, as a member cut short by a failed write of the
// workbook library's temporary files does; nullopt when every member is whole. Reads the zip
// container that the workbook library writes: deflated or stored members, no ZIP64.
std::optional<std::string> WorkbookFault(const std::filesystem::path& path);

}  // namespace rollbook
