#include "printer/file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// This C library's header leaves out the C linkage of pidfd_open.
extern "C" {
#include <sys/pidfd.h>
}

#include "base/deadline.h"
#include "base/failure.h"
#include "printer/printer_guard.h"
#include "printer/printer_path.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

constexpr mode_t kNewFileMode = 0644;

// A child process that waits for the lock on `fd`'s open file: the lock belongs to the open
// file, which the child shares, so once the child has it the program holds it. Waiting on the
// child is waiting on the lock in the one wait of the program. Ends it and reaps it when it
// goes.
class LockWaiter {
 public:
  explicit LockWaiter(int fd) {
    child_ = ::fork();
    if (child_ == 0) _exit(::flock(fd, LOCK_EX) == 0 ? 0 : 1);
    if (child_ > 0) pidfd_ = UniqueFd(::pidfd_open(child_, 0));
  }
  LockWaiter(const LockWaiter&) = delete;
  LockWaiter& operator=(const LockWaiter&) = delete;
  ~LockWaiter() {
    if (child_ > 0) EventLoop::KillChild(child_);
  }

  bool started() const { return child_ > 0 && pidfd_.valid(); }
  // Waits until the child has the lock (true), failed to get it, a signal came or `deadline`
  // passed (false).
  bool Wait(EventLoop* loop, const Deadline& deadline) {
    std::optional<int> status;
    if (loop != nullptr) {
      status = loop->WaitForChild(child_, pidfd_.get(), deadline);
    } else {
      pollfd watch{pidfd_.get(), POLLIN, 0};
      int reaped = 0;
      if (EventLoop::WaitWithoutLoop({&watch, 1}, deadline) &&
          ::waitpid(child_, &reaped, WNOHANG) == child_) {
        status = reaped;
      }
    }
    if (!status) return false;
    child_ = 0;
    return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }

 private:
  pid_t child_ = -1;
  UniqueFd pidfd_;
};

// Another run printing into the same file holds it locked for the length of its run; this one
// waits for it as for a busy printer, hearing a terminating signal all the while. A file
// system without locks prints unlocked.
void LockForTheRun(int fd, const PrinterOptions& options) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  const Deadline deadline = Deadline::FromNow(options.no_progress_timeout);
  while (true) {
    LockWaiter waiter(fd);
    if (!waiter.started()) throw Failure("Device timeout");
    if (waiter.Wait(options.loop, deadline)) return;
    if (const auto signal = options.loop != nullptr ? options.loop->Termination() : std::nullopt) {
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
    if (deadline.Passed(SteadyNow())) throw Failure("Device timeout");
  }
}

constexpr int kAppending = O_WRONLY | O_APPEND | O_NONBLOCK;

// A new file, made only where none is: a file or a link put in its place meanwhile is not
// opened (EEXIST).
UniqueFd MakeFile(const OpenedPath& opened) {
  if (opened.in_device_folder) throw Failure("Device unavailable", SystemError{ENOENT});
  return UniqueFd(::openat(opened.folder.get(), opened.name.c_str(),
                           kAppending | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                           kNewFileMode));
}

// Non-blocking only so that a named pipe put in the file's place is refused at once instead of
// waiting for a reader; a regular file ignores the flag. The path is walked afresh for every
// run, and what it reaches is judged before it is opened for writing, so the user file is never
// opened for writing, not even to be refused. Another program may make the file between the
// walk and the making (another run printing into it): then it is walked once more.
UniqueFd OpenForAppending(const std::string& path, const PrinterOptions& options) {
  for (int walk = 0;; ++walk) {
    const OpenedPath opened = OpenPrinterPath(path);
    if (opened.object.valid()) {
      if (!S_ISREG(opened.info.st_mode)) throw Failure("Device unavailable");
      RefuseOwnFiles(opened.object.get(), options);
      return ReopenForWriting(opened, kAppending);
    }
    UniqueFd made = MakeFile(opened);
    if (made.valid()) return made;
    if (errno != EEXIST || walk > 0) throw Failure("Device unavailable", SystemError{errno});
  }
}

}  // namespace

// A regular file never stalls a write; the no-progress timeout bounds the wait for the lock.
std::unique_ptr<FilePrinter> FilePrinter::Open(const std::string& path, PrinterOptions options) {
  UniqueFd fd = OpenFile(path, options);
  return std::unique_ptr<FilePrinter>(new FilePrinter(path, std::move(options), std::move(fd)));
}

UniqueFd FilePrinter::OpenFile(const std::string& path, const PrinterOptions& options) {
  UniqueFd fd = OpenForAppending(path, options);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw Failure("Device unavailable");
  }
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
