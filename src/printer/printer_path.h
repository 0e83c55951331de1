#pragma once

#include <string>

namespace rollbook {

// The path a printer setting leads to once the symbolic links at its end are followed. A link
// is followed only when it belongs to the user running the program or to root: in a folder
// others can write to, a link planted by someone else would send the reports where that user
// chose. Throws Failure "Device unavailable" for any other link, its detail a line for
// standard error that says why. The path returned is no link (unless it is one link too many,
// which opening it without following refuses) and may not exist.
std::string FollowPrinterLinks(const std::string& path);

// Whether the folder holding `path` is /dev or a folder inside it, however the path spells it
// (//dev, /./dev, /tmp/../dev, a link to it, a relative path from inside it). False when the
// folder does not exist.
bool InDeviceFolder(const std::string& path);

}  // namespace rollbook
