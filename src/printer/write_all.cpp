#include "printer/write_all.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "base/deadline.h"

namespace rollbook {

namespace {

using std::chrono::milliseconds;

// The parport lp driver has no poll: it always reports writable, so a busy printer answers
// EAGAIN at once. After such an answer the next try waits this long instead of spinning.
constexpr milliseconds kBusyBackoff{100};

}  // namespace

EventLoop::End AwaitPrinter(EventLoop* loop, pollfd& watch, const Deadline& deadline) {
  if (loop != nullptr) return loop->Wait({&watch, 1}, deadline);
  watch.revents = 0;
  return EventLoop::WaitWithoutLoop({&watch, 1}, deadline) ? EventLoop::End::kReady
                                                           : EventLoop::End::kDeadline;
}

WriteResult WriteAll(int fd, std::string_view bytes, milliseconds no_progress_timeout,
                     EventLoop* loop) {
  WriteResult result;
  auto deadline = Deadline::FromNow(no_progress_timeout);
  bool poll_said_ready = false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      deadline = Deadline::FromNow(no_progress_timeout);
      poll_said_ready = false;
      continue;
    }
    // A blocking descriptor is interrupted by the signal that ends the program.
    if (written < 0 && errno == EINTR && !(loop != nullptr && loop->Termination())) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      result.status = WriteResult::Status::kFailed;
      result.error = errno;
      return result;
    }
    if (const auto signal = loop != nullptr ? loop->Termination() : std::nullopt) {
      result.status = WriteResult::Status::kTerminated;
      result.signal = *signal;
      return result;
    }
    const auto now = SteadyNow();
    if (deadline.Passed(now)) {
      result.status = WriteResult::Status::kTimedOut;
      return result;
    }
    // A descriptor that said it was ready and took nothing is tried again a moment later.
    pollfd watch{poll_said_ready ? -1 : fd, POLLOUT, 0};
    const Deadline wait =
        poll_said_ready ? Deadline(now, std::min(deadline.Left(now), kBusyBackoff)) : deadline;
    poll_said_ready = false;
    if (AwaitPrinter(loop, watch, wait) == EventLoop::End::kReady) {
      poll_said_ready = true;
      if ((watch.revents & POLLHUP) != 0) result.hung_up = true;
    }
  }
  return result;
}

WriteResult WriteAllToFile(int fd, std::string_view bytes) {
  WriteResult result;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    result.status = WriteResult::Status::kFailed;
    // A write that takes nothing without an error leaves the file no longer growing.
    result.error = written < 0 ? errno : ENOSPC;
    return result;
  }
  return result;
}

std::string_view FileWriteFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Device fault";
    default:
      return "Device I/O error";
  }
}

}  // namespace rollbook
