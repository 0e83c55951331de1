/*
 * Puts the program to sleep until a descriptor, a key, a signal or the deadline ends the wait.
 * Wait goes round its loop again when what woke it does not end this kind of wait. Whether a
 * signal ends it is read from the policy's pending bits at the top of each round; the pipe's bytes
 * only wake ppoll.
 */
#include "event_loop/event_loop.h"

#include <errno.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace rollbook {

namespace {

constexpr std::size_t kMostCallerFds = 2;

timespec TimeSpec(std::chrono::milliseconds left) {
  const auto count = left.count();
  // 1500 ms becomes 1 s and 500,000,000 ns; ppoll refuses a nanosecond part of a full second or
  // more.
  return {static_cast<std::time_t>(count / 1000), static_cast<long>((count % 1000) * 1000000)};
}

}  // namespace

void EventLoop::ReadInputNow() {
  if (keyboard_ == nullptr || !keyboard_->WantsInput()) return;
  pollfd ready{keyboard_->input_fd(), POLLIN, 0};
  if (::poll(&ready, 1, 0) > 0) keyboard_->ReadInput();
}

bool EventLoop::Woken(Wake wake) const {
  return signals_.Termination() || (wake == Wake::kAnyEvent && signals_.EventPending());
}

EventLoop::End EventLoop::Wait(std::span<pollfd> fds, const Deadline& deadline, Wake wake) {
  if (fds.size() > kMostCallerFds) throw std::logic_error("too many descriptors for one wait");
  while (true) {
    if (Woken(wake)) return End::kSignal;
    std::array<pollfd, 2 + kMostCallerFds> all{};
    std::size_t count = 0;
    all[count++] = {signals_.wake_fd(), POLLIN, 0};
    const bool reading = keyboard_ != nullptr && keyboard_->WantsInput();
    if (reading) all[count++] = {keyboard_->input_fd(), POLLIN, 0};
    // The caller's entries start at 2 with the keyboard polled, at 1 without it.
    const std::size_t first = count;
    for (const pollfd& fd : fds) all[count++] = {fd.fd, fd.events, 0};
    const auto now = SteadyNow();
    const timespec left = TimeSpec(deadline.Left(now));
    const int ready = ::ppoll(all.data(), count, deadline.never() ? nullptr : &left, nullptr);
    // After EINTR `ready` is -1, so no revents are used and the next round's Woken looks at the
    // signal.
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
    bool any_fd = false;
    for (std::size_t at = 0; at < fds.size(); ++at) {
      fds[at].revents = ready > 0 ? all[first + at].revents : 0;
      any_fd = any_fd || fds[at].revents != 0;
    }
    if (any_fd) return End::kReady;
    // The handler sets its bit before it writes the byte, so draining loses no signal: Woken still
    // finds the bit.
    if (ready > 0 && all[0].revents != 0) signals_.Drain();
    if (ready > 0 && reading && all[1].revents != 0) {
      keyboard_->ReadInput();
      if (wake == Wake::kAnyEvent) return End::kInput;
    }
    if (ready == 0 && deadline.Passed(SteadyNow())) return End::kDeadline;
  }
}

}  // namespace rollbook
