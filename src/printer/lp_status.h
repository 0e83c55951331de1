#pragma once

#include <optional>
#include <string_view>

namespace rollbook {

// The stop message for a status byte of a line printer (LPGETSTATUS); nullopt when the status
// shows nothing wrong.
std::optional<std::string_view> LpStatusMessage(int status);

// The status of the printer behind `fd`; nullopt when it is no line printer or cannot tell.
std::optional<int> ReadLpStatus(int fd);

}  // namespace rollbook
