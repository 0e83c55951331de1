#include "printer/pipe_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/failure.h"
#include "printer/printer_guard.h"
#include "printer/write_all.h"

namespace rollbook {

SigpipeIgnored::SigpipeIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved_);
}

SigpipeIgnored::~SigpipeIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }

std::unique_ptr<PipePrinter> PipePrinter::Open(UniqueFd fd, PrinterOptions options) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    throw Failure("Device unavailable");
  }
  RefuseOwnFiles(fd.get(), options);
  return std::unique_ptr<PipePrinter>(new PipePrinter(std::move(fd), options));
}

void PipePrinter::Write(std::string_view bytes) {
  const WriteResult result =
      WriteAll(fd_.get(), bytes, options_.no_progress_timeout, options_.termination);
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
