#include "printer/file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <thread>

#include "base/deadline.h"
#include "base/failure.h"
#include "base/wait_slice.h"
#include "printer/printer_guard.h"
#include "printer/printer_path.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

constexpr mode_t kNewFileMode = 0644;

// Another run printing into the same file holds it locked for the length of its run; this one
// waits for it as for a busy printer, hearing a terminating signal all the while. A file
// system without locks prints unlocked.
void LockForTheRun(int fd, const PrinterOptions& options) {
  const Deadline deadline = Deadline::FromNow(options.no_progress_timeout);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (const auto signal = options.termination != nullptr ? options.termination() : std::nullopt) {
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
    const auto now = SteadyNow();
    if (deadline.Passed(now)) throw Failure("Device timeout");
    std::this_thread::sleep_for(deadline.Slice(now, kWaitSlice));
  }
}

}  // namespace

// A regular file never stalls a write; the no-progress timeout bounds the wait for the lock.
std::unique_ptr<FilePrinter> FilePrinter::Open(const std::string& path, PrinterOptions options) {
  UniqueFd fd = OpenFile(path, options);
  return std::unique_ptr<FilePrinter>(new FilePrinter(path, std::move(options), std::move(fd)));
}

// Non-blocking only so that a named pipe put in the file's place is refused at once instead of
// waiting for a reader; a regular file ignores the flag. The links were followed before, so
// one put in the file's place since is refused too. A missing file is never created in /dev,
// where a missing printer port is unavailable.
UniqueFd FilePrinter::OpenFile(const std::string& path, const PrinterOptions& options) {
  const std::string file = FollowPrinterLinks(path);
  const int create = InDeviceFolder(file) ? 0 : O_CREAT;
  UniqueFd fd(::open(file.c_str(),
                     O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | create,
                     kNewFileMode));
  if (!fd.valid()) throw Failure("Device unavailable", SystemError{errno});
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw Failure("Device unavailable");
  }
  RefuseOwnFiles(fd.get(), options);
  LockForTheRun(fd.get(), options);
  return fd;
}

void FilePrinter::EndRun() { fd_.Reset(); }

void FilePrinter::Write(std::string_view bytes) {
  if (!fd_.valid()) fd_ = OpenFile(path_, options_);
  const WriteResult result = WriteAllToFile(fd_.get(), bytes);
  if (result.status == WriteResult::Status::kFailed) {
    throw Failure(std::string(FileWriteFailure(result.error)), SystemError{result.error});
  }
  if (!result.ok()) throw Failure("Device I/O error");
}

}  // namespace rollbook
