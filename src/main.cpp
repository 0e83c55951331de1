#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console/clock.h"
#include "console/console.h"
#include "printer/make_printer_opener.h"
#include "screens/program.h"
#include "terminal/signals.h"
#include "terminal/start_terminal_session.h"
#include "userfile/user_file_reader.h"

namespace {

// Standard output that could not be written (a full disk, a reader gone) fails the run.
int CheckOutput(int status) {
  // After a terminating signal the output may be a pipe nobody reads: nothing more goes there.
  if (rollbook::SignalWatch::PendingTermination()) return status;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "rollbook: the screen output could not be written\n");
  return status == 0 ? 1 : status;
}

int OutOfMemory() {
  std::fprintf(stderr, "rollbook: out of memory\n");
  return 1;
}

// Standard input, output and error are open, on /dev/null where one was closed: no file the
// program opens (the user file, the printer) can take the place of one of them.
bool OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as those below it are open.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return false;
  }
  return true;
}

int RunOnTerminal(rollbook::TerminalSession& terminal, rollbook::PrinterOpener& printer) {
  const rollbook::SystemClock clock;
  int status = 0;
  try {
    rollbook::Console console(terminal.display(), terminal.keys(), clock, printer,
                              terminal.interactive());
    status = rollbook::RunProgram(console, rollbook::UserFileReader::kFileName);
    terminal.Finish(console.screen());
    // What the system said about a stop, such as the spooler's reason for refusing a job.
    std::fputs(console.stop_detail().c_str(), stderr);
  } catch (const std::bad_alloc&) {
    terminal.Finish(rollbook::Screen{});
    status = OutOfMemory();
  } catch (const std::exception& error) {
    terminal.Finish(rollbook::Screen{});
    std::fprintf(stderr, "rollbook: %s\n", error.what());
    status = 1;
  }
  // While the terminal session still holds SIGPIPE off.
  return CheckOutput(status);
}

int Run() {
  const char* printer_setting = std::getenv("ROLLBOOK_PRINTER");
  rollbook::PrinterOptions printer_options;
  // A termination signal ends the program also while the printer holds it up.
  printer_options.termination = &rollbook::SignalWatch::PendingTermination;
  if (const char* path = std::getenv("PATH")) printer_options.program_path = path;
  printer_options.user_file = rollbook::UserFileReader::kFileName;
  const auto printer =
      rollbook::MakePrinterOpener(printer_setting ? printer_setting : "", printer_options);
  std::unique_ptr<rollbook::TerminalSession> terminal;
  try {
    terminal = rollbook::StartTerminalSession();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook: cannot start: %s\n", error.what());
    return 1;
  }
  return RunOnTerminal(*terminal, *printer);
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenStandardDescriptors()) return 1;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (const auto answer = rollbook::ReadCommandLine(arguments)) {
    std::fputs(answer->to_standard_output.c_str(), stdout);
    std::fputs(answer->to_standard_error.c_str(), stderr);
    return CheckOutput(answer->exit_status);
  }
  return Run();
}
