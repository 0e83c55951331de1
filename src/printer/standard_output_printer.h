#pragma once

#include <memory>
#include <string_view>

#include "printer/printer_options.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// Writes every byte to standard output, waiting for a slow reader as long as it takes. A
// reader that has gone away (`| head`) ends the program quietly with status 0 (ProgramEnd);
// any other failure is a Failure named "standard output" with the system's reason, such as
// "rollbook: standard output: No space left on device".
// With a `loop`, a signal that ends the program ends the wait for the reader.
void WriteStandardOutput(std::string_view bytes, EventLoop* loop);

// Whether descriptor 1 is open; false when the program was started with it closed.
bool StandardOutputOpen();

// The printer bytes on standard output as text for people, for a command's preview, wherever
// standard output goes (a terminal, a pipe, a file): the locale's characters, LF line ends and
// no control bytes of member data (PreviewText), so that `| less` and `> report.txt` read as the
// screen does. Into a pipe or a file in blocks (into a pipe in writes it takes whole, as a named
// pipe has them). The exact printer bytes go to a printer destination by name. The menus
// refuse it, as their standard output is the screen.
class StandardOutputOpener : public PrinterOpener {
 public:
  explicit StandardOutputOpener(PrinterOptions options) : options_(options) {}
  std::unique_ptr<PrinterConnection> Open() override;

 private:
  PrinterOptions options_;
};

}  // namespace rollbook
