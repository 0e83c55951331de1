#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/clock.h"
#include "console/console.h"
#include "printer/printer_destination.h"
#include "screens/program.h"
#include "terminal/signals.h"
#include "terminal/terminal_session.h"
#include "userfile/user_file_reader.h"

int main() {
  const char* printer_setting = std::getenv("ROLLBOOK_PRINTER");
  rollbook::PrinterOptions printer_options;
  // A termination signal ends the program also while the printer holds it up.
  printer_options.termination = &rollbook::SignalWatch::PendingTermination;
  if (const char* path = std::getenv("PATH")) printer_options.program_path = path;
  const auto printer =
      rollbook::PrinterDestination(printer_setting ? printer_setting : "", printer_options);
  const rollbook::SystemClock clock;
  const auto terminal = rollbook::TerminalSession::Start();
  int status = 0;
  try {
    rollbook::Console console(terminal->display(), terminal->keys(), clock, *printer,
                              terminal->interactive());
    status = rollbook::RunProgram(console, rollbook::UserFileReader::kFileName);
    terminal->Finish(console.screen());
    // What the system said about a stop, such as the spooler's reason for refusing a job.
    std::fputs(console.stop_detail().c_str(), stderr);
  } catch (const std::exception& error) {
    terminal->Finish(rollbook::Screen{});
    std::fprintf(stderr, "rollbook: %s\n", error.what());
    status = 1;
  }
  return status;
}
