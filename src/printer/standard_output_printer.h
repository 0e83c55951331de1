#pragma once

#include <memory>
#include <string_view>

#include "console/printer_channel.h"
#include "printer/printer_options.h"

namespace rollbook {

// Writes every byte to standard output, waiting for a slow reader as long as it takes. A
// reader that has gone away (`| head`) ends the program quietly with status 0 (ProgramEnd);
// any other failure is a Failure named "standard output" with the system's reason, such as
// "rollbook: standard output: No space left on device".
// With a `loop`, a signal that ends the program ends the wait for the reader.
void WriteStandardOutput(std::string_view bytes, EventLoop* loop);

// Whether descriptor 1 is open; false when the program was started with it closed.
bool StandardOutputOpen();

// The printer bytes on standard output, for a command's preview: into a pipe or a file
// exactly as printed, in blocks (into a pipe in writes it takes whole, as a named pipe has
// them); on a terminal as a text job has them (the locale's characters, LF line
// ends, no NUL bytes), so that the report reads right on the screen. The menus refuse it, as
// their standard output is the screen.
class StandardOutputOpener : public PrinterOpener {
 public:
  explicit StandardOutputOpener(PrinterOptions options) : options_(options) {}
  std::unique_ptr<PrinterConnection> Open() override;

 private:
  PrinterOptions options_;
};

}  // namespace rollbook
