#pragma once

#include <memory>
#include <string>

#include "console/printer_channel.h"

namespace rollbook {

// The file written when no printer is set.
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// The printer destination named by the setting (a device, a file or a named pipe; empty for
// the default file). Nothing is opened until the first byte is printed.
std::unique_ptr<PrinterOpener> PrinterDestination(const std::string& setting);

}  // namespace rollbook
