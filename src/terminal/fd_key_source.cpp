#include "terminal/fd_key_source.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/deadline.h"

namespace rollbook {

namespace {

using std::chrono::milliseconds;

// A moment long after any byte: input that has ended gives every unfinished sequence up.
constexpr milliseconds kLongAfter = milliseconds::max() / 2;
// Long enough for the hang-up signal that follows the end of a terminal's input.
constexpr milliseconds kHangUpGrace{500};
// A terminal that refuses the read while the program runs in the background is tried again
// this much later: it tells of no change by itself.
constexpr milliseconds kRefusedRetry{100};
constexpr char kCtrlZ = 0x1A;

// The terminal belongs to another job: the program was put in the background.
bool InBackground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

// The deadline of `deadline` or `cap` from `now`, whichever comes first.
Deadline Earlier(const Deadline& deadline, milliseconds now, milliseconds cap) {
  const milliseconds left = deadline.Left(now);
  return {now, left == Deadline::kNever ? cap : std::min(left, cap)};
}

}  // namespace

FdKeySource::FdKeySource(int fd, EventLoop& loop) : fd_(fd), loop_(loop) {}

FdKeySource::~FdKeySource() {
  if (reading_) loop_.Watch(nullptr);
}

void FdKeySource::StartReading() {
  loop_.Watch(this);
  reading_ = true;
}

bool FdKeySource::WantsInput() const {
  return !ended_ && !refused_at_ && decoder_.held() < kHeldBytes;
}

void FdKeySource::ReadInput() {
  std::array<char, kHeldBytes> bytes;
  const std::size_t room = kHeldBytes - std::min(decoder_.held(), kHeldBytes);
  const ssize_t count = ::read(fd_, bytes.data(), room);
  if (count > 0) {
    std::string_view read(bytes.data(), static_cast<std::size_t>(count));
    const milliseconds now = SteadyNow();
    while (stop_on_ctrl_z_ && !read.empty()) {
      const std::size_t stop = read.find(kCtrlZ);
      if (stop == std::string_view::npos) break;
      decoder_.Feed(read.substr(0, stop), now);
      loop_.signals().RecordStop();
      read.remove_prefix(stop + 1);
    }
    decoder_.Feed(read, now);
  } else if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  } else if (count < 0 && errno == EIO && InBackground(fd_)) {
    refused_at_ = SteadyNow();
  } else {
    ended_ = true;
  }
}

std::optional<KeyEvent> FdKeySource::TakeEvent() {
  if (const auto signal = loop_.Termination()) return Terminated{*signal};
  if (loop_.signals().Take(SIGINT)) return Key::Named(KeyCode::kBreak);
  return std::nullopt;
}

KeyEvent FdKeySource::Wait(milliseconds timeout) {
  Deadline deadline = Deadline::FromNow(timeout);
  bool just_read = false;
  while (true) {
    if (auto event = TakeEvent()) return *event;
    loop_.TakeJobSignals();
    // What is waiting is read here only at the end of the wait: a wait that goes on reads the
    // keyboard in the event loop's, and one just woken by the keyboard has just read it.
    if (reading_ && !just_read && deadline.Passed(SteadyNow())) loop_.ReadInputNow();
    const milliseconds now = SteadyNow();
    if (const auto key = decoder_.Next(ended_ ? kLongAfter : now)) return *key;
    const bool closed = ended_ && !decoder_.waiting();
    // A terminal that hangs up ends the input a moment before its SIGHUP arrives.
    if (closed && deadline.never()) deadline = Deadline(now, kHangUpGrace);
    if (deadline.Passed(now)) {
      if (closed) return InputClosed{};
      return NoKey{};
    }
    Deadline wait = deadline;
    if (decoder_.waiting() && !ended_) {
      wait = Earlier(deadline, now, std::max(decoder_.GiveUpAt() - now, milliseconds{1}));
    }
    if (refused_at_) {
      const milliseconds retry = *refused_at_ + kRefusedRetry - now;
      if (retry <= milliseconds::zero()) {
        refused_at_.reset();
        continue;
      }
      wait = Earlier(wait, now, retry);
    }
    just_read = loop_.Wait({}, wait, EventLoop::Wake::kAnyEvent) == EventLoop::End::kInput;
  }
}

}  // namespace rollbook
