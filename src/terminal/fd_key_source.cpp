#include "terminal/fd_key_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/wait_slice.h"

namespace rollbook {

namespace {

using std::chrono::milliseconds;

}  // namespace

milliseconds FdKeySource::Quiet() const {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - last_byte_);
}

KeyEvent FdKeySource::Wait(milliseconds timeout) {
  const bool forever = timeout < milliseconds::zero();
  const auto deadline = Clock::now() + (forever ? milliseconds::zero() : timeout);
  while (true) {
    if (auto event = signals_.TakeEvent()) return *event;
    if (resized_ && signals_.TakeResize()) resized_();
    if (const auto key = decoder_.Next(closed_ ? KeyDecoder::kEscapeTimeout : Quiet())) {
      return *key;
    }
    if (closed_) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      return signals_.InputEnded(forever ? KeySource::kForever : std::max(left, milliseconds{}));
    }
    auto wait =
        forever ? kWaitSlice : std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (!forever && wait <= milliseconds::zero()) {
      if (timeout == milliseconds::zero()) ReadSome(milliseconds::zero());
      if (const auto key = decoder_.Next(Quiet())) return *key;
      return NoKey{};
    }
    if (decoder_.waiting()) {
      wait = std::min(wait, std::max(KeyDecoder::kEscapeTimeout - Quiet(), milliseconds{1}));
    }
    ReadSome(std::min(wait, kWaitSlice));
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
