#pragma once

#include <string>
#include <string_view>

#include "base/escaped_text.h"

namespace rollbook {

// The file written when no printer is set.
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// A printer setting (ROLLBOOK_PRINTER or --printer) read once: what kind of destination it
// names and the path or queue name in it. The printer factory, the help and the lines on
// standard error all read this value.
struct PrinterSetting {
  enum class Kind {
    kPath,            // a printer device, a file or a named pipe; PRINTER.TXT when empty
    kStandardOutput,  // "-", "/dev/stdout", "/dev/fd/1"
    kTextQueue,       // "lp:QUEUE": text jobs for the queue's driver
    kRawQueue,        // "lp-raw:QUEUE": jobs of the exact printer bytes
  };
  Kind kind = Kind::kPath;
  // The path, or the queue's name (empty for the default queue).
  std::string target;
  // The setting as given.
  std::string text;
};

PrinterSetting ReadPrinterSetting(std::string_view text);

// Whether `path` is one of the names of standard output ("-", "/dev/stdout", "/dev/fd/1").
bool IsStandardOutputName(std::string_view path);

// `text` escaped as EscapedText does: a setting on standard error stays one line.
std::string EscapedSetting(std::string_view text);

// The destination as the operator names it, escaped: the setting itself, "./PRINTER.TXT" for
// an empty one, "standard output". A failure of the printer names it (Failure::subject).
std::string DestinationName(const PrinterSetting& setting);

// The destination with what it is, for the operator to read: "lp:office, the CUPS queue
// office, as plain text".
std::string DestinationDescription(const PrinterSetting& setting);

}  // namespace rollbook
