#pragma once

#include "printer/printer_options.h"

namespace rollbook {

// Throws Failure "Device unavailable" when the open printer `fd` is the user file, the
// program's own terminal or the pseudo-terminal multiplexer (/dev/ptmx). The open file itself is
// compared, so no name, link or ".." in the printer setting gets around it.
void RefuseOwnFiles(int fd, const PrinterOptions& options);

}  // namespace rollbook
