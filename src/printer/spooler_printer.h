#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "console/printer_channel.h"
#include "printer/printer_options.h"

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
};

// The printer bytes sent to the print spooler through the `lp` command. A spooler prints a job
// only when its input ends, so every run of printing is one job, titled "Rollbook: " and the
// run's name: the first byte of a run starts `lp`, EndRun closes its input and waits for it.
// When `lp` fails, what it said on its standard error is the failure's detail.
class SpoolerPrinter : public PrinterConnection {
 public:
  // `queue`: a queue name (see IsQueueName), or nullopt for the system's default queue.
  SpoolerPrinter(std::optional<std::string> queue, SpoolerFormat format, PrinterOptions options)
      : queue_(std::move(queue)), format_(format), options_(std::move(options)) {}
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;
  // A job still open is ended, and `lp` waited for.
  ~SpoolerPrinter() override;

  void Write(std::string_view bytes) override;
  void BeginRun(std::string_view name) override;
  void EndRun() override;

 private:
  // How a job ended: whether `lp` took it, and what it said when it did not.
  struct JobEnd {
    bool taken = true;
    std::string said;
  };

  void StartJob();
  void WriteJob(std::string_view bytes);
  // Closes the job's input and waits for `lp`.
  JobEnd FinishJob();
  std::string Messages() const;

  std::optional<std::string> queue_;
  SpoolerFormat format_;
  PrinterOptions options_;
  std::string title_ = "Rollbook";
  UniqueFd job_input_;
  UniqueFd job_messages_;
  pid_t job_process_ = -1;
};

}  // namespace rollbook
