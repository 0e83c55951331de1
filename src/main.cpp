#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.h"
#include "commands/run_command.h"
#include "console/clock.h"
#include "console/console.h"
#include "event_loop/event_loop.h"
#include "printer/make_printer_opener.h"
#include "screens/program.h"
#include "terminal/start_terminal_session.h"
#include "userfile/user_file_reader.h"

namespace {

// Standard output that could not be written (a full disk, a reader gone) fails the run.
// `write_error`: the errno of the first write that failed, where the caller kept it.
int CheckOutput(const rollbook::EventLoop& loop, int status, int write_error = 0) {
  // After a terminating signal the output may be a pipe nobody reads: nothing more goes there.
  if (loop.Termination()) return status;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  if (write_error != 0) {
    std::fprintf(stderr, "rollbook: standard output: %s\n", std::strerror(write_error));
  } else {
    std::fprintf(stderr, "rollbook: the screen output could not be written\n");
  }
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

int RunOnTerminal(rollbook::EventLoop& loop, rollbook::TerminalSession& terminal,
                  rollbook::PrinterOpener& printer) {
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
  return CheckOutput(loop, status);
}

std::unique_ptr<rollbook::PrinterOpener> MakePrinter(rollbook::EventLoop& loop,
                                                     const std::string& setting) {
  rollbook::PrinterOptions printer_options;
  // A termination signal ends the program also while the printer holds it up.
  printer_options.loop = &loop;
  if (const char* path = std::getenv("PATH")) printer_options.program_path = path;
  printer_options.user_file = rollbook::UserFileReader::kFileName;
  return rollbook::MakePrinterOpener(setting, printer_options);
}

// A command starts no terminal session: nothing is shown, no key is read and the terminal's
// modes stay as they are. Standard output carries the CSV alone.
int RunCommandLine(rollbook::EventLoop& loop, const rollbook::Command& command,
                   const char* printer_setting) {
  const auto printer =
      MakePrinter(loop, command.printer.value_or(printer_setting ? printer_setting : ""));
  const rollbook::SystemClock clock;
  int write_error = 0;
  const auto write = [&write_error](std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && write_error == 0) {
      write_error = errno;
    }
  };
  try {
    const rollbook::CommandEnd end = rollbook::RunCommand(
        command, rollbook::UserFileReader::kFileName, *printer, clock, write, &loop);
    std::fputs(end.error.c_str(), stderr);
    if (write_error == 0 && std::fflush(stdout) != 0) write_error = errno;
    return CheckOutput(loop, end.status, write_error);
  } catch (const std::bad_alloc&) {
    return CheckOutput(loop, OutOfMemory());
  }
}

int Run(rollbook::EventLoop& loop, const char* printer_setting) {
  const auto printer = MakePrinter(loop, printer_setting ? printer_setting : "");
  std::unique_ptr<rollbook::TerminalSession> terminal;
  try {
    terminal = rollbook::StartTerminalSession(loop);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook: cannot start: %s\n", error.what());
    return 1;
  }
  return RunOnTerminal(loop, *terminal, *printer);
}

int RunWith(rollbook::EventLoop& loop, const std::vector<std::string_view>& arguments) {
  const char* printer_setting = std::getenv("ROLLBOOK_PRINTER");
  const rollbook::CommandLine command_line = rollbook::ReadCommandLine(arguments, printer_setting);
  if (const auto* answer = std::get_if<rollbook::CommandLineAnswer>(&command_line)) {
    std::fputs(answer->to_standard_output.c_str(), stdout);
    std::fputs(answer->to_standard_error.c_str(), stderr);
    return CheckOutput(loop, answer->exit_status);
  }
  if (const auto* command = std::get_if<rollbook::Command>(&command_line)) {
    return RunCommandLine(loop, *command, printer_setting);
  }
  return Run(loop, printer_setting);
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenStandardDescriptors()) return 1;
  // The signal policy before anything else, for the menus and the commands alike.
  std::unique_ptr<rollbook::EventLoop> loop;
  try {
    loop = std::make_unique<rollbook::EventLoop>();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook: cannot start: %s\n", error.what());
    return 1;
  }
  return RunWith(*loop, std::vector<std::string_view>(argv + 1, argv + argc));
}
