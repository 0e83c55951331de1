#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace rollbook {

// Tells of a signal that ends the program, once one has come.
using TerminationCheck = std::optional<int> (*)();

// How the write of a whole buffer ended.
struct WriteResult {
  enum class Status { kDone, kFailed, kTimedOut, kTerminated };

  Status status = Status::kDone;
  // The errno of the write that failed.
  int error = 0;
  // poll reported that the other end had gone away (an unplugged device, a closed pty master).
  bool hung_up = false;
  // The signal that ended the wait (kTerminated).
  int signal = 0;

  bool ok() const { return status == Status::kDone; }
};

// Writes every byte to a non-blocking descriptor, waiting while it takes no more and giving up
// once `no_progress_timeout` has passed without a byte taken. Partial writes and EINTR are
// resumed. SIGPIPE is held off during the write and consumed, so a reader that has gone away
// is an EPIPE failure instead of the end of the process. A `termination` that tells of a signal
// ends the waiting at once (kTerminated): a stalled printer does not hold up the end of the
// program.
WriteResult WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds no_progress_timeout,
                     TerminationCheck termination = nullptr);

// Writes every byte to a regular file opened for blocking writes. Such a file never raises
// SIGPIPE nor answers EAGAIN, so the write is one call per buffer, with no signal mask changes
// around it: a printer line costs the file printer a single system call. Partial writes and
// EINTR are resumed.
WriteResult WriteAllToFile(int fd, std::string_view bytes);

}  // namespace rollbook
