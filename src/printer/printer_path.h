#pragma once

#include <sys/stat.h>

#include <string>

#include "base/unique_fd.h"

namespace rollbook {

// A printer path opened name by name from the current folder (or /), without write access and
// without following any link on its own: each link, in a folder name or the last name, is
// read and followed by the walk only when it belongs to the user running the program or to
// root, so that in a folder others can write to, a link planted by someone else cannot send
// the reports where that user chose. What was reached is judged by its descriptor, so no name
// can be swapped between the judging and the writing.
struct OpenedPath {
  // What the path names (an O_PATH descriptor); invalid when its last name does not exist.
  UniqueFd object;
  struct stat info {};
  // The folder holding the last name, and the last name.
  UniqueFd folder;
  std::string name;
  // The folder is /dev or a folder inside it, however the path spelled it.
  bool in_device_folder = false;
};

// Which links the walk follows: those of the running user and of root; for a file written whole
// not those of /proc (a descriptor's name, such as /dev/stderr's target), whose file is some
// open file of the program's rather than a name in a folder.
enum class PathLinks { kOwn, kOwnButDescriptors };

// Throws Failure "Device unavailable" with the system's reason when a folder on the way is
// missing or no folder, a link belongs to another user or is refused (the detail says which),
// or there are more links than the system itself would follow.
OpenedPath OpenPrinterPath(const std::string& path, PathLinks links = PathLinks::kOwn);

// Opens what `opened` reached once more, with `flags` (write access): the same file whatever
// its names are now. Throws Failure "Device unavailable" with the system's reason.
UniqueFd ReopenForWriting(const OpenedPath& opened, int flags);

}  // namespace rollbook
