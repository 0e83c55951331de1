#include <fcntl.h>

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "commands/command_line.h"
#include "commands/run_command.h"
#include "console/clock.h"
#include "console/console.h"
#include "event_loop/event_loop.h"
#include "menus/program.h"
#include "printer/make_printer_opener.h"
#include "printer/printer_setting.h"
#include "printer/standard_output_printer.h"
#include "printer/whole_file.h"
#include "sheet_pdf/sheet_pdf.h"
#include "terminal/start_terminal_session.h"
#include "userfile/user_file_reader.h"
#include "workbook/workbook_writer.h"

namespace {

// Text for standard error, which may be the operator's terminal: its control bytes escaped.
void WriteStandardError(std::string_view text) {
  std::fputs(rollbook::EscapedLines(text).c_str(), stderr);
}

// Standard output that could not be written (a full disk, a reader gone) fails the run.
int CheckOutput(const rollbook::EventLoop& loop, int status) {
  // After a terminating signal the output may be a pipe nobody reads: nothing more goes there.
  if (loop.Termination()) return status;
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  // The reason is known when the last flush failed; an earlier write's is gone.
  const int error = errno;
  std::fprintf(stderr, "rollbook: standard output: %s\n",
               error != 0 ? std::strerror(error) : "the screen output could not be written");
  return status == 0 ? 1 : status;
}

// Whether the program can allocate at all. Where it cannot, the runtime had no room for its
// reserve of exceptions either, and the first failed allocation would end the program without
// a word rather than throw.
bool HasMemoryToStart() {
  constexpr std::size_t kRoom = 4096;
  void* room = std::malloc(kRoom);
  std::free(room);
  return room != nullptr;
}

int OutOfMemory() {
  std::fprintf(stderr, "rollbook: out of memory\n");
  return 1;
}

// Which of the standard descriptors the program was started with closed.
struct ClosedDescriptors {
  bool ok = true;
  bool standard_output = false;
};

// Standard input, output and error are open, on /dev/null where one was closed: no file the
// program opens (the user file, the printer) can take the place of one of them.
ClosedDescriptors OpenStandardDescriptors() {
  ClosedDescriptors closed;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) closed.standard_output = true;
    // The lowest free descriptor: this one, as those below it are open.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) closed.ok = false;
  }
  return closed;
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
    WriteStandardError(console.stop_detail());
  } catch (const std::bad_alloc&) {
    terminal.Finish(rollbook::Screen{});
    status = OutOfMemory();
  } catch (const std::exception& error) {
    terminal.Finish(rollbook::Screen{});
    WriteStandardError(std::string("rollbook: ") + error.what() + "\n");
    status = 1;
  }
  return CheckOutput(loop, status);
}

rollbook::PrinterOptions ProgramPrinterOptions(rollbook::EventLoop& loop, bool standard_output) {
  rollbook::PrinterOptions printer_options;
  // A termination signal ends the program also while the printer holds it up.
  printer_options.loop = &loop;
  if (const char* path = std::getenv("PATH")) printer_options.program_path = path;
  printer_options.user_file = rollbook::UserFileReader::kFileName;
  printer_options.standard_output = standard_output;
  return printer_options;
}

std::unique_ptr<rollbook::PrinterOpener> MakePrinter(rollbook::EventLoop& loop,
                                                     const rollbook::PrinterSetting& setting,
                                                     bool standard_output) {
  return rollbook::MakePrinterOpener(setting, ProgramPrinterOptions(loop, standard_output));
}

// Where a command's output goes: a sheet's PDF to its file or as one job to the spooler queue
// of --printer, anything else to the printer destination.
std::unique_ptr<rollbook::PrinterOpener> MakeCommandOutput(
    rollbook::EventLoop& loop, const rollbook::CommandRun& run,
    const rollbook::PrinterSetting& setting) {
  if (run.output.pdf) {
    return rollbook::MakePdfFileOpener(*run.output.pdf, ProgramPrinterOptions(loop, false));
  }
  if (rollbook::MakesPdf(run.command)) {
    return rollbook::MakePdfSpoolerOpener(setting, ProgramPrinterOptions(loop, false));
  }
  return MakePrinter(loop, setting, /*standard_output=*/true);
}

bool WritesStandardOutput(const rollbook::CommandRun& run,
                          const rollbook::PrinterSetting& setting) {
  if (std::holds_alternative<rollbook::SheetListCommand>(run.command)) return true;
  if (std::holds_alternative<rollbook::CheckCommand>(run.command)) return true;
  // A PDF or a workbook goes to its file, or whole to standard output by one of its names.
  if (run.output.pdf) return rollbook::IsStandardOutputName(*run.output.pdf);
  if (rollbook::MakesPdf(run.command)) return false;
  if (run.output.table && run.output.table->kind == rollbook::TableForm::Kind::kWorkbook) {
    return rollbook::IsStandardOutputName(run.output.table->file.string());
  }
  // A database goes to its file alone.
  if (run.output.table && run.output.table->kind == rollbook::TableForm::Kind::kDatabase) {
    return false;
  }
  if (run.output.table) return true;
  return setting.kind == rollbook::PrinterSetting::Kind::kStandardOutput;
}

// A command starts no terminal session: nothing is shown, no key is read and the terminal's
// modes stay as they are. Standard output carries the CSV or JSON Lines, or the printer bytes
// of "--printer -", alone; one that was closed is refused before anything is written.
int RunCommandLine(rollbook::EventLoop& loop, const rollbook::CommandRun& run,
                   const char* printer_setting, const ClosedDescriptors& closed) {
  const rollbook::PrinterSetting setting = rollbook::ReadPrinterSetting(
      run.output.printer.value_or(printer_setting ? printer_setting : ""));
  if (closed.standard_output && WritesStandardOutput(run, setting)) {
    std::fprintf(stderr, "rollbook: standard output: %s\n", std::strerror(EBADF));
    return 1;
  }
  // Ctrl+C ends a command, as a signal that ends the program does.
  loop.signals().EndOnInterrupt();
  const auto printer = MakeCommandOutput(loop, run, setting);
  const rollbook::SystemClock clock;
  const rollbook::LinkedWorkbookMaker workbook;
  const rollbook::LinkedSheetMaker sheets;
  try {
    // The progress line goes to standard error when it is a terminal; a failed write of it is
    // nothing to stop for.
    const rollbook::ByteSink progress = [](std::string_view bytes) {
      while (!bytes.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
      }
    };
    const rollbook::CommandEnd end = rollbook::RunCommand(
        run, rollbook::UserFileReader::kFileName, *printer, {workbook, sheets}, clock,
        [&loop](std::string_view bytes) { rollbook::WriteStandardOutput(bytes, &loop); }, &loop,
        ::isatty(STDERR_FILENO) == 1 ? &progress : nullptr);
    WriteStandardError(end.standard_error);
    return end.status;
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

int Run(rollbook::EventLoop& loop, const char* printer_setting) {
  const auto printer = MakePrinter(
      loop, rollbook::ReadPrinterSetting(printer_setting ? printer_setting : ""), false);
  std::unique_ptr<rollbook::TerminalSession> terminal;
  try {
    terminal = rollbook::StartTerminalSession(loop);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& error) {
    WriteStandardError(std::string("rollbook: cannot start: ") + error.what() + "\n");
    return 1;
  }
  return RunOnTerminal(loop, *terminal, *printer);
}

// The help, the version or the line about a wrong argument, and the status to end with.
int ShowAnswer(const rollbook::CommandLineAnswer& answer) {
  WriteStandardError(answer.to_standard_error);
  try {
    rollbook::WriteStandardOutput(answer.to_standard_output, nullptr);
  } catch (const rollbook::Failure& failure) {
    WriteStandardError(failure.StandardErrorText());
    return 1;
  } catch (const rollbook::ProgramEnd&) {
    // A reader that has seen enough (| head).
  }
  return answer.exit_status;
}

// Runs as if started in `directory` (-C DIR): the user file, the default printer file and
// relative printer paths are that folder's.
bool EnterDirectory(const std::optional<std::string>& directory) {
  if (!directory || ::chdir(directory->c_str()) == 0) return true;
  const int error = errno;
  std::fprintf(stderr, "rollbook: %s: %s\n", rollbook::EscapedSetting(*directory).c_str(),
               std::strerror(error));
  return false;
}

int RunWith(rollbook::EventLoop& loop, const std::vector<std::string_view>& arguments,
            const ClosedDescriptors& closed) {
  // The search texts of the command line are read in the locale's character set.
  std::setlocale(LC_CTYPE, "");
  const char* printer_setting = std::getenv("ROLLBOOK_PRINTER");
  const rollbook::CommandLine command_line = rollbook::ReadCommandLine(arguments, printer_setting);
  if (const auto* answer = std::get_if<rollbook::CommandLineAnswer>(&command_line.action)) {
    return ShowAnswer(*answer);
  }
  if (!EnterDirectory(command_line.directory)) return 1;
  if (const auto* run = std::get_if<rollbook::CommandRun>(&command_line.action)) {
    return RunCommandLine(loop, *run, printer_setting, closed);
  }
  return Run(loop, printer_setting);
}

}  // namespace

int main(int argc, char** argv) {
  const ClosedDescriptors closed = OpenStandardDescriptors();
  if (!closed.ok) return 1;
  if (!HasMemoryToStart()) return OutOfMemory();
  // The signal policy before anything else, for the menus and the commands alike: SIGPIPE
  // and SIGXFSZ ignored, so a reader gone away and a file size limit fail the write.
  std::unique_ptr<rollbook::EventLoop> loop;
  try {
    loop = std::make_unique<rollbook::EventLoop>();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& error) {
    WriteStandardError(std::string("rollbook: cannot start: ") + error.what() + "\n");
    return 1;
  }
  return RunWith(*loop, std::vector<std::string_view>(argv + 1, argv + argc), closed);
}
