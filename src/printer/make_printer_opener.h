#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/printer_channel.h"
#include "printer/printer_options.h"

namespace rollbook {

// The file written when no printer is set.
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// The printer destination named by the setting: "lp:QUEUE" (or "lp:" for the default queue)
// for the print spooler, each job as text for the queue's driver; "lp-raw:QUEUE" (or
// "lp-raw:") for a raw queue, each job the exact printer bytes; otherwise a path: a printer
// device, a file to append to, or a named pipe; empty for the default file. Nothing is opened
// until the first byte is printed. A destination that is the user file or the program's
// terminal is "Device unavailable".
// The destination of `setting` as the operator names it: the setting itself, or the default
// file "./PRINTER.TXT" for an empty one. A failure of the printer names it (Failure::subject).
std::string DestinationName(const std::string& setting);
// The destination with what it is, for the operator to read: "lp:office, the CUPS queue
// office, as plain text".
std::string DestinationDescription(const std::string& setting);

std::unique_ptr<PrinterOpener> MakePrinterOpener(const std::string& setting,
                                                 PrinterOptions options = {});

// True when `setting` names the print spooler as plain text ("lp:QUEUE" or "lp:"), the form
// that takes a PDF as well.
bool IsSpoolerSetting(std::string_view setting);

// Where a PDF goes, one run of printing being one document: the file at `path`, written whole
// or not at all (see WholeFilePrinter); or, for a spooler setting ("lp:QUEUE", "lp:"), the
// spooler, as one PDF job per run.
std::unique_ptr<PrinterOpener> MakePdfFileOpener(const std::string& path,
                                                 PrinterOptions options = {});
std::unique_ptr<PrinterOpener> MakePdfSpoolerOpener(const std::string& setting,
                                                    PrinterOptions options = {});

}  // namespace rollbook
