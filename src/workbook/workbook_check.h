#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace rollbook {

// The rows handed over for one worksheet: how many had a cell written (the row of the column
// names counted), and the number of the last of them, counted from 1 (0 for none).
struct SheetRows {
  std::uint32_t rows = 0;
  std::uint32_t last_row = 0;
};

// What is wrong with the workbook at `path`, whose worksheets should hold `sheets` (the first
// worksheet's rows first): a member of its zip container that does not inflate to the size and
// checksum its directory gives, an XML member that is not whole (an element left open, a tag
// cut, a control byte, as a failed write of the workbook library's temporary files leaves
// them; see XmlCheck), or a worksheet whose rows are not those handed over; nullopt when all
// is whole. Reads the zip container that the workbook library writes: deflated or stored
// members, no ZIP64.
std::optional<std::string> WorkbookFault(const std::filesystem::path& path,
                                         std::span<const SheetRows> sheets);

}  // namespace rollbook
