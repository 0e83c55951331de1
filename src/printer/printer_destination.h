#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "console/printer_channel.h"
#include "printer/write_all.h"

namespace rollbook {

// The file written when no printer is set.
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// A printer that takes no byte for this long is not ready.
inline constexpr std::chrono::seconds kNoProgressTimeout{30};

// How the printer destinations behave; the program uses the defaults, tests shorten them.
struct PrinterOptions {
  std::chrono::milliseconds no_progress_timeout = kNoProgressTimeout;
  // A printer that waits gives up when this tells of a signal that ends the program, and no
  // printer line is sent once it does.
  TerminationCheck termination = nullptr;
  // The folders searched for the spooler's `lp` command, as PATH lists them; empty for
  // /usr/bin:/bin. Only absolute folders are searched.
  std::string program_path{};
  // The file the printer must never be (none when null): the program only reads it.
  const char* user_file = nullptr;
};

// The printer destination named by the setting: "lp:QUEUE" (or "lp:" for the default queue)
// for the print spooler, each job as text for the queue's driver; "lp-raw:QUEUE" (or
// "lp-raw:") for a raw queue, each job the exact printer bytes; otherwise a path: a printer
// device, a file to append to, or a named pipe; empty for the default file. Nothing is opened
// until the first byte is printed. A destination that is the user file or the program's
// terminal is "Device unavailable".
std::unique_ptr<PrinterOpener> PrinterDestination(const std::string& setting,
                                                  PrinterOptions options = {});

}  // namespace rollbook
