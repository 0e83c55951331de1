#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "console/printer_channel.h"
#include "printer/printer_options.h"

namespace rollbook {

// Keeps SIGPIPE ignored while it lives, so that a reader gone away is a failed write (EPIPE)
// instead of the end of the program; the disposition before comes back after it.
class SigpipeIgnored {
 public:
  SigpipeIgnored();
  ~SigpipeIgnored();
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

// The printer bytes written into a named pipe, for a program that reads them at the other end.
// Blocks of up to PIPE_BUF bytes go in whole or not at all, so a run that a signal ends
// leaves whole lines in the pipe.
class PipePrinter : public PrinterConnection {
 public:
  // Takes the pipe opened for writing (without a reader a non-blocking open fails with ENXIO
  // instead of waiting for one). Throws Failure "Device unavailable" when it is no pipe.
  static std::unique_ptr<PipePrinter> Open(UniqueFd fd, PrinterOptions options);

  void Write(std::string_view bytes) override;

 private:
  PipePrinter(UniqueFd fd, PrinterOptions options) : fd_(std::move(fd)), options_(options) {}

  SigpipeIgnored sigpipe_ignored_;
  UniqueFd fd_;
  PrinterOptions options_;
};

}  // namespace rollbook
