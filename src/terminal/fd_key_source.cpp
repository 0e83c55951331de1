#include "terminal/fd_key_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/deadline.h"
#include "base/wait_slice.h"

namespace rollbook {

namespace {

using std::chrono::milliseconds;

}  // namespace

milliseconds FdKeySource::Quiet() const {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - last_byte_);
}

KeyEvent FdKeySource::Wait(milliseconds timeout) {
  const Deadline deadline = Deadline::FromNow(timeout);
  while (true) {
    if (auto event = signals_.TakeEvent()) return *event;
    if (resized_ && signals_.TakeResize()) resized_();
    if (const auto key = decoder_.Next(closed_ ? KeyDecoder::kEscapeTimeout : Quiet())) {
      return *key;
    }
    if (closed_) return signals_.InputEnded(deadline.Left(SteadyNow()));
    if (deadline.Passed(SteadyNow())) {
      if (timeout == milliseconds::zero()) ReadSome(milliseconds::zero());
      if (const auto key = decoder_.Next(Quiet())) return *key;
      return NoKey{};
    }
    auto wait = deadline.Slice(SteadyNow(), kWaitSlice);
    if (decoder_.waiting()) {
      wait = std::min(wait, std::max(KeyDecoder::kEscapeTimeout - Quiet(), milliseconds{1}));
    }
    ReadSome(wait);
  }
}

void FdKeySource::ReadSome(milliseconds wait) {
  pollfd fd{fd_, POLLIN, 0};
  const int ready = poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return;  // nothing yet, or a signal came
  char bytes[256];
  const ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    last_byte_ = Clock::now();
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    closed_ = true;
  }
}

}  // namespace rollbook
