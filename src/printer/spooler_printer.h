#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "printer/printer_options.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// Whether `name` can be handed to the spooler as a queue name: 1 to 127 letters, digits,
// '_', '-' and '.'.
bool IsQueueName(std::string_view name);

// The program file `name` in the first folder of `path` (folders separated by ':', as PATH
// lists them) that holds it as an executable file; an empty `path` means /usr/bin:/bin.
// Relative folders, the empty one included, are skipped: a program is never taken from the
// current folder.
std::optional<std::string> FindProgram(std::string_view name, std::string_view path);

// What a program wrote on its standard error, cut for a message: its first few non-empty lines,
// each cut to a terminal's width, control bytes shown as '?', every line ended by '\n'.
std::string ShortMessage(std::string_view said);

// How the spooler is handed a job.
enum class SpoolerFormat {
  // Plain UTF-8 text, which the queue's driver lays out on its pages: the code page 437
  // characters become their Unicode ones and NUL bytes are dropped.
  kText,
  // The printer bytes exactly as printed, for a raw queue to pass on to the printer.
  kRaw,
  // A PDF document, which the queue's filters turn into what its printer takes.
  kPdf,
};

// A text job's lines end with LF alone: the printer's CR LF line end loses its CR, which a
// text driver would print as a return to the start of the line. A CR not followed by LF stays,
// like the other control bytes. The pair may be split between two calls.
class LineFeedEnds {
 public:
  // The bytes with CR LF made LF; a CR at their end is held until the next byte shows.
  std::string Convert(std::string_view bytes);
  // The CR still held, if any.
  std::string Finish();

 private:
  bool holding_return_ = false;
};

// The printer bytes sent to the print spooler through the `lp` command, one job for every run
// of printing, titled "Rollbook: " and the run's name. A run is gathered in an unlinked
// temporary file, and only when the run has ended is `lp` started on it: a run that does not
// end (a terminating signal, SIGKILL included, a hang-up, a stop) hands the spooler nothing;
// nor does one cut short while `lp` runs, which is ended then.
// When `lp` fails, what it said on its standard error is the failure's detail.
class SpoolerPrinter : public PrinterConnection {
 public:
  // `queue`: a queue name (see IsQueueName), or nullopt for the system's default queue.
  // Throws Failure "Device unavailable" when there is no `lp` to hand the jobs to.
  SpoolerPrinter(std::optional<std::string> queue, SpoolerFormat format,
                 const PrinterOptions& options);
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

  void Write(std::string_view bytes) override;
  void BeginRun(std::string_view name) override;
  // Hands the run to `lp` and waits for it.
  void EndRun() override;

 private:
  // How a job ended: whether `lp` took it, and what it said when it did not.
  struct JobEnd {
    bool taken = true;
    std::string said;
  };

  static std::string FindLp(const PrinterOptions& options);
  void WriteJob(std::string_view bytes);
  // Starts `lp` on the gathered run and waits for it.
  JobEnd SubmitJob();
  // Waits for `lp` to end, filling in its `status`; a signal that ends the program ends `lp`
  // and throws ProgramEnd.
  pid_t AwaitLp(pid_t process, int& status) const;

  std::optional<std::string> queue_;
  SpoolerFormat format_;
  std::string lp_;
  EventLoop* loop_;
  std::string title_ = "Rollbook";
  UniqueFd job_;
  LineFeedEnds line_ends_;
};

}  // namespace rollbook
