#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "console/printer_channel.h"
#include "printer/printer_destination.h"

namespace rollbook {

// Whether `name` can be handed to the spooler as a queue name: 1 to 127 letters, digits,
// '_', '-' and '.'.
bool IsQueueName(std::string_view name);

// The printer bytes sent to the print spooler as raw jobs through the `lp` command. A spooler
// prints a job only when its input ends, so every run of printing is one job: the first byte of
// a run starts `lp`, EndRun closes its input and waits for it.
class SpoolerPrinter : public PrinterDevice {
 public:
  // `queue`: a queue name (see IsQueueName), or nullopt for the system's default queue.
  SpoolerPrinter(std::optional<std::string> queue, PrinterOptions options)
      : queue_(std::move(queue)), options_(options) {}
  SpoolerPrinter(const SpoolerPrinter&) = delete;
  SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;
  // A job still open is ended, and `lp` waited for.
  ~SpoolerPrinter() override;

  void Write(std::string_view bytes) override;
  void EndRun() override;

 private:
  void StartJob();
  // Closes the job's input and waits for `lp`; true when it took the job.
  bool FinishJob();

  std::optional<std::string> queue_;
  PrinterOptions options_;
  UniqueFd job_input_;
  pid_t job_process_ = -1;
};

}  // namespace rollbook
