#include "terminal/fd_key_source.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "base/deadline.h"
#include "base/wait_slice.h"

namespace rollbook {

namespace {

using std::chrono::milliseconds;

// A moment long after any byte: input that has ended gives every unfinished sequence up.
constexpr milliseconds kLongAfter = milliseconds::max() / 2;

std::pair<UniqueFd, UniqueFd> MakePipe() {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// The terminal belongs to another job: the program was put in the background.
bool InBackground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

void Poke(int fd) { [[maybe_unused]] const ssize_t written = write(fd, "", 1); }

}  // namespace

FdKeySource::FdKeySource(int fd, SignalWatch& signals, TerminalChanges changes)
    : fd_(fd), signals_(signals), changes_(std::move(changes)) {
  std::tie(arrived_read_, arrived_write_) = MakePipe();
  std::tie(stop_read_, stop_write_) = MakePipe();
  // Every signal goes to the program's own thread, where it cuts short the wait it comes in.
  sigset_t all{};
  sigset_t previous{};
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    reader_ = std::jthread([this](const std::stop_token& stop) { ReadInBackground(stop); });
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // What a thread needs and cannot get is memory for its stack.
    throw std::bad_alloc();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

FdKeySource::~FdKeySource() {
  reader_.request_stop();
  Poke(stop_write_.get());
  room_.notify_all();
  reader_.join();
}

void FdKeySource::ReadInBackground(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    {
      std::unique_lock guard(lock_);
      room_.wait(guard, stop, [this] { return held_ < kHeldBytes || ended_; });
      if (stop.stop_requested() || ended_) return;
    }
    std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_read_.get(), POLLIN, 0}};
    if (poll(fds.data(), fds.size(), -1) <= 0) continue;
    if (fds[1].revents != 0) return;
    std::unique_lock guard(lock_);
    ReadWaiting();
    // A terminal that refuses the read while the program runs in the background: again later.
    if (refused_) room_.wait_for(guard, stop, kWaitSlice, [] { return false; });
  }
}

void FdKeySource::ReadWaiting() {
  if (ended_ || held_ >= kHeldBytes) return;
  pollfd ready{fd_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return;
  std::array<char, kHeldBytes> bytes;
  const ssize_t count = read(fd_, bytes.data(), kHeldBytes - held_);
  if (count > 0) {
    arrivals_.push_back({std::string(bytes.data(), static_cast<std::size_t>(count)), SteadyNow()});
    held_ += static_cast<std::size_t>(count);
  } else if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  } else if (count < 0 && errno == EIO && InBackground(fd_)) {
    refused_ = true;
    return;
  } else {
    ended_ = true;
  }
  refused_ = false;
  Poke(arrived_write_.get());
}

bool FdKeySource::TakeArrivals() {
  const std::lock_guard guard(lock_);
  // What waits now is seen at once, whether or not the reader has come to it yet.
  ReadWaiting();
  // The decoder takes more only once it has worked through most of what it holds.
  if (decoder_.held() < kHeldBytes) {
    for (const Arrival& arrival : arrivals_) decoder_.Feed(arrival.bytes, arrival.at);
    arrivals_.clear();
    held_ = 0;
    room_.notify_all();
  }
  return ended_ && arrivals_.empty();
}

void FdKeySource::AwaitArrival(milliseconds wait) {
  pollfd arrived{arrived_read_.get(), POLLIN, 0};
  // A signal cuts the wait short.
  if (poll(&arrived, 1, static_cast<int>(wait.count())) <= 0) return;
  std::array<char, 64> sink;
  while (read(arrived_read_.get(), sink.data(), sink.size()) > 0) {
  }
}

KeyEvent FdKeySource::Wait(milliseconds timeout) {
  const Deadline deadline = Deadline::FromNow(timeout);
  while (true) {
    if (auto event = signals_.TakeEvent()) return *event;
    if (signals_.TakeContinued() && changes_.continued) changes_.continued();
    if (signals_.TakeResize() && changes_.resized) changes_.resized();
    const bool ended = TakeArrivals();
    if (const auto key = decoder_.Next(ended ? kLongAfter : SteadyNow())) return *key;
    if (ended && !decoder_.waiting()) return signals_.InputEnded(deadline.Left(SteadyNow()));
    if (deadline.Passed(SteadyNow())) return NoKey{};
    auto wait = deadline.Slice(SteadyNow(), kWaitSlice);
    if (decoder_.waiting()) {
      wait = std::min(wait, std::max(decoder_.GiveUpAt() - SteadyNow(), milliseconds{1}));
    }
    AwaitArrival(wait);
  }
}

}  // namespace rollbook
