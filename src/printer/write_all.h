#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "event_loop/event_loop.h"

namespace rollbook {

// Waits until `watch` has an event, a signal that ends the program came (with a `loop`) or
// `deadline` passed.
EventLoop::End AwaitPrinter(EventLoop* loop, pollfd& watch, const Deadline& deadline);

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
// resumed. A reader of a pipe that has gone away is an EPIPE failure when SIGPIPE is ignored,
// as the program's signal policy has it. The wait for room is the event loop's: a signal that
// ends the program ends it at once (kTerminated), so a stalled printer does not hold up the end
// of the program, and the keyboard is read meanwhile.
WriteResult WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds no_progress_timeout,
                     EventLoop* loop = nullptr);

// Writes every byte to a regular file opened for blocking writes. Such a file never raises
// SIGPIPE nor answers EAGAIN, so the write is one call per buffer. Partial writes and EINTR
// are resumed: a full disk or a file size limit (SIGXFSZ is ignored by the terminal session)
// leaves the longest prefix that fits, then the write fails.
WriteResult WriteAllToFile(int fd, std::string_view bytes);

// The stop message for a write to a file that failed with `error`: a full disk or a file at
// its size limit refuses the write the way a printer reports a write fault, so it is told as
// one; anything else the file system reports is an unclassified failure.
std::string_view FileWriteFailure(int error);

}  // namespace rollbook
