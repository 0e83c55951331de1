#include "printer/pipe_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/failure.h"
#include "printer/printer_guard.h"
#include "printer/write_all.h"

namespace rollbook {

std::unique_ptr<PipePrinter> PipePrinter::Open(UniqueFd fd, PrinterOptions options) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    throw Failure("Device unavailable");
  }
  RefuseOwnFiles(fd.get(), options);
  return std::unique_ptr<PipePrinter>(new PipePrinter(std::move(fd), options));
}

namespace {

// The longest front of `bytes` that is whole lines of at most `most` bytes (the first `most`
// bytes of a line longer than that).
std::size_t WholeLinesWithin(std::string_view bytes, std::size_t most) {
  if (bytes.size() <= most) return bytes.size();
  const std::size_t last_line_feed = bytes.substr(0, most).rfind('\n');
  return last_line_feed == std::string_view::npos ? most : last_line_feed + 1;
}

}  // namespace

std::size_t PipeSize(int fd) {
  const int size = ::fcntl(fd, F_GETPIPE_SZ);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// Only an empty pipe is known to have room for all of its size: the pages of one that holds
// bytes may be partly taken, so that a write larger than PIPE_BUF that seems to fit may be cut.
PipePiece WholePipeWrite(int fd, std::size_t pipe_size, std::string_view bytes) {
  int held = 0;
  if (pipe_size == 0 || ::ioctl(fd, FIONREAD, &held) != 0) {
    return {WholeLinesWithin(bytes, PIPE_BUF), true};
  }
  const std::size_t most = held == 0 ? std::max(pipe_size, std::size_t{PIPE_BUF}) : PIPE_BUF;
  return {WholeLinesWithin(bytes, most), 2 * static_cast<std::size_t>(held) >= pipe_size};
}

PipePrinter::PipePrinter(UniqueFd fd, PrinterOptions options)
    : fd_(std::move(fd)), options_(options), size_(PipeSize(fd_.get())) {}

// Each piece is taken whole or not at all, waiting for its room.
void PipePrinter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = WholePipeWrite(fd_.get(), size_, bytes).length;
    WriteWhole(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
  }
}

void PipePrinter::WriteWhole(std::string_view bytes) {
  const WriteResult result =
      WriteAll(fd_.get(), bytes, options_.no_progress_timeout, options_.loop);
  if (result.status == WriteResult::Status::kTerminated) {
    throw ProgramEnd(EndReason::kSignal, result.signal);
  }
  // A reader that has gone away (EPIPE) is like a printer cable pulled mid-line: the bytes are
  // lost for a reason the pipe cannot explain, so it is an unclassified failure.
  if (result.status == WriteResult::Status::kTimedOut) throw Failure("Device timeout");
  if (result.status == WriteResult::Status::kFailed) {
    throw Failure("Device I/O error", SystemError{result.error});
  }
  if (!result.ok()) throw Failure("Device I/O error");
}

}  // namespace rollbook
