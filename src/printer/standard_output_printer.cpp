#include "printer/standard_output_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/failure.h"
#include "printer/gathering_printer.h"
#include "printer/pipe_printer.h"
#include "printer/preview_text.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

// A reader may page through a report for as long as they like.
constexpr std::chrono::hours kReaderPatience{24};

[[noreturn]] void StandardOutputFailed(int error) {
  Failure failure("Device I/O error", SystemError{error});
  failure.set_subject("standard output");
  throw failure;
}

// What standard output is, as far as it decides how the bytes are written.
enum class OutputKind { kTerminal, kPipe, kFile, kOther };

OutputKind KindOfStandardOutput() {
  if (::isatty(STDOUT_FILENO) == 1) return OutputKind::kTerminal;
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) != 0) return OutputKind::kOther;
  if (S_ISFIFO(info.st_mode)) return OutputKind::kPipe;
  if (S_ISREG(info.st_mode)) return OutputKind::kFile;
  return OutputKind::kOther;
}

class StandardOutputPrinter : public PrinterConnection {
 public:
  StandardOutputPrinter(OutputKind kind, EventLoop* loop)
      : pipe_size_(kind == OutputKind::kPipe ? PipeSize(STDOUT_FILENO) : 0),
        into_pipe_(kind == OutputKind::kPipe),
        loop_(loop) {}

  void Write(std::string_view bytes) override {
    text_.clear();
    preview_.Convert(bytes, text_);
    if (into_pipe_) {
      WriteIntoPipe(text_);
    } else {
      WriteStandardOutput(text_, loop_);
    }
  }

 private:
  // A block in writes that the pipe takes whole, as a named pipe takes them: a signal that
  // ends the program between two leaves whole lines. Standard output is left blocking, as the
  // program shares it; so before a piece that may have to wait for the reader, the wait is
  // the event loop's, which a signal that ends the program ends.
  void WriteIntoPipe(std::string_view bytes) {
    while (!bytes.empty()) {
      const PipePiece piece = WholePipeWrite(STDOUT_FILENO, pipe_size_, bytes);
      if (piece.may_wait) AwaitRoom();
      WriteStandardOutput(bytes.substr(0, piece.length), loop_);
      bytes.remove_prefix(piece.length);
    }
  }
  void AwaitRoom() {
    pollfd watch{STDOUT_FILENO, POLLOUT, 0};
    if (AwaitPrinter(loop_, watch, Deadline::FromNow(kReaderPatience)) != EventLoop::End::kSignal) {
      return;
    }
    if (const auto signal = loop_->Termination()) throw ProgramEnd(EndReason::kSignal, *signal);
  }

  std::size_t pipe_size_;
  bool into_pipe_;
  EventLoop* loop_;
  PreviewText preview_;
  std::string text_;
};

}  // namespace

void WriteStandardOutput(std::string_view bytes, EventLoop* loop) {
  if (bytes.empty()) return;
  const WriteResult result = WriteAll(STDOUT_FILENO, bytes, kReaderPatience, loop);
  if (result.status == WriteResult::Status::kTerminated) {
    throw ProgramEnd(EndReason::kSignal, result.signal);
  }
  if (result.status == WriteResult::Status::kFailed && result.error == EPIPE) {
    throw ProgramEnd(EndReason::kNormal);
  }
  if (result.status == WriteResult::Status::kFailed) StandardOutputFailed(result.error);
  if (!result.ok()) StandardOutputFailed(EIO);
}

bool StandardOutputOpen() { return ::fcntl(STDOUT_FILENO, F_GETFD) != -1; }

std::unique_ptr<PrinterConnection> StandardOutputOpener::Open() {
  if (!options_.standard_output) throw Failure("Device unavailable");
  if (!StandardOutputOpen()) StandardOutputFailed(EBADF);
  const OutputKind kind = KindOfStandardOutput();
  auto printer = std::make_unique<StandardOutputPrinter>(kind, options_.loop);
  // A pipe or a file takes the lines in blocks; a terminal or a device each line as it comes.
  if (kind == OutputKind::kPipe || kind == OutputKind::kFile) {
    return std::make_unique<GatheringPrinter>(std::move(printer), kMostGathered);
  }
  return printer;
}

}  // namespace rollbook
