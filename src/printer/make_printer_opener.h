#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "printer/printer_options.h"
#include "printer/printer_setting.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// The printer destination of the setting (see PrinterSetting): the print spooler, each job as
// text for the queue's driver or as the exact printer bytes; standard output (see
// StandardOutputPrinter); otherwise a path: a printer device, a file to append to, or a named
// pipe, PRINTER.TXT for an empty setting. Nothing is opened until the first byte is printed. A
// destination that is the user file or the program's terminal is "Device unavailable", and a
// failure names the destination (DestinationName).
std::unique_ptr<PrinterOpener> MakePrinterOpener(const PrinterSetting& setting,
                                                 PrinterOptions options = {});
// The same, for a setting read here.
std::unique_ptr<PrinterOpener> MakePrinterOpener(const std::string& setting,
                                                 PrinterOptions options = {});

// Where a PDF goes, one run of printing being one document: the file at `path`, written whole
// or not at all (see WholeFilePrinter); or the spooler queue of a text-queue setting
// ("lp:QUEUE", "lp:"), as one PDF job per run.
std::unique_ptr<PrinterOpener> MakePdfFileOpener(const std::string& path,
                                                 PrinterOptions options = {});
std::unique_ptr<PrinterOpener> MakePdfSpoolerOpener(const PrinterSetting& setting,
                                                    PrinterOptions options = {});

}  // namespace rollbook
