#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "printer/printer_options.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// The size of the pipe `fd`; 0 when it cannot be told.
std::size_t PipeSize(int fd);

// The front of `bytes` that goes into the pipe `fd` (of `pipe_size` bytes, 0 for not known) in
// one write that the kernel takes whole or not at all: every line that fits when the pipe is
// empty, otherwise whole lines of at most PIPE_BUF bytes (the first PIPE_BUF bytes of a longer
// line). `may_wait`: the pipe holds half its size or more, so that a blocking write of the
// piece may have to wait for the reader.
struct PipePiece {
  std::size_t length = 0;
  bool may_wait = true;
};
PipePiece WholePipeWrite(int fd, std::size_t pipe_size, std::string_view bytes);

// The printer bytes written into a named pipe, for a program that reads them at the other end.
// Every write goes in whole or not at all, so a run that a signal ends leaves whole lines in
// the pipe: into an empty pipe the lines that fit its size are one write, and otherwise they go
// as whole lines of at most PIPE_BUF bytes each, which the kernel takes whole or not at all.
class PipePrinter : public PrinterConnection {
 public:
  // Takes the pipe opened for writing (without a reader a non-blocking open fails with ENXIO
  // instead of waiting for one). Throws Failure "Device unavailable" when it is no pipe.
  static std::unique_ptr<PipePrinter> Open(UniqueFd fd, PrinterOptions options);

  void Write(std::string_view bytes) override;

 private:
  PipePrinter(UniqueFd fd, PrinterOptions options);

  void WriteWhole(std::string_view bytes);

  UniqueFd fd_;
  PrinterOptions options_;
  // The pipe's size; 0 when it cannot be told, as if the pipe were always full.
  std::size_t size_;
};

}  // namespace rollbook
