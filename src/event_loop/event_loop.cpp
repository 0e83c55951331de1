/*
 * Waits for descriptors, signals, typed keys and a deadline in one ppoll call. Wait acts on job
 * control and pending signals first, then polls its wake descriptor, the keyboard and the caller's
 * descriptors together, and goes round until one of them ends the wait. WaitForChild builds on it
 * with a process descriptor; WaitWithoutLoop and KillChild stand apart and heed neither keys nor
 * signals. The count of input reads lets Wait notice keys that were read while job control ran.
 */
#include "event_loop/event_loop.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

namespace rollbook {

namespace {

constexpr timespec kNoWait{0, 0};

// 1500 ms become 1 second and 500000000 nanoseconds.
timespec TimeSpec(std::chrono::milliseconds left) {
  const auto count = left.count();
  return {static_cast<std::time_t>(count / 1000), static_cast<long>((count % 1000) * 1000000)};
}

}  // namespace

void EventLoop::ReadInputNow() {
  if (keyboard_ != nullptr && keyboard_->WantsInput()) {
    pollfd ready{keyboard_->input_fd(), POLLIN, 0};
    if (::ppoll(&ready, 1, &kNoWait, nullptr) > 0) {
      keyboard_->ReadInput();
      ++input_reads_;
    }
  }
  if (job_control_ != nullptr) TakeJobSignals();
}

void EventLoop::TakeJobSignals() {
  // Job control may come back into this loop while it runs; the flag keeps it from being entered a
  // second time. After a termination request the job signals are left alone.
  if (in_job_control_ || Termination()) return;
  if (job_control_ == nullptr) {
    for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH}) signals_.Take(signal);
    return;
  }
  in_job_control_ = true;
  try {
    job_control_->TakeJobSignals();
  } catch (...) {
    in_job_control_ = false;
    throw;
  }
  in_job_control_ = false;
}

// Descriptor waits ignore signals, a termination ends both other kinds, and other pending events
// end only a wait for any event.
bool EventLoop::Woken(Wake wake) const {
  if (wake == Wake::kDescriptors) return false;
  return signals_.Termination() || (wake == Wake::kAnyEvent && signals_.EventPending());
}

EventLoop::End EventLoop::Wait(std::span<pollfd> fds, const Deadline& deadline, Wake wake) {
  std::vector<pollfd> all;
  all.reserve(2 + fds.size());
  while (true) {
    if (wake != Wake::kDescriptors && job_control_ != nullptr) {
      const std::uint64_t reads_before = input_reads_;
      TakeJobSignals();
      // Keys read while job control was acted on (a stop reads what was typed first, a wait
      // for the terminal's room inside a repaint reads what comes).
      if (wake == Wake::kAnyEvent && input_reads_ != reads_before) return End::kInput;
    }
    if (Woken(wake)) return End::kSignal;
    // Built anew each round, as whether the keyboard wants input can change in between.
    all.clear();
    all.push_back({signals_.wake_fd(), POLLIN, 0});
    const bool reading =
        wake != Wake::kDescriptors && keyboard_ != nullptr && keyboard_->WantsInput();
    if (reading) all.push_back({keyboard_->input_fd(), POLLIN, 0});
    // The caller's descriptors start at 2 when the keyboard is polled and at 1 when it is not.
    const std::size_t first = all.size();
    for (const pollfd& fd : fds) all.push_back({fd.fd, fd.events, 0});
    const auto now = SteadyNow();
    const timespec left = TimeSpec(deadline.Left(now));
    const int ready = ::ppoll(all.data(), all.size(), deadline.never() ? nullptr : &left, nullptr);
    // An interrupted poll counts as nothing ready: the results are cleared and the next round
    // looks at the signals.
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
    bool any_fd = false;
    for (std::size_t at = 0; at < fds.size(); ++at) {
      fds[at].revents = ready > 0 ? all[first + at].revents : 0;
      any_fd = any_fd || fds[at].revents != 0;
    }
    // The caller's descriptors come before the keyboard; keys that arrived at the same time stay
    // unread for a later wait.
    if (any_fd) return End::kReady;
    if (ready > 0 && all[0].revents != 0) signals_.Drain();
    if (ready > 0 && reading && all[1].revents != 0) {
      keyboard_->ReadInput();
      ++input_reads_;
      if (wake == Wake::kAnyEvent) return End::kInput;
    }
    if (ready == 0 && deadline.Passed(SteadyNow())) return End::kDeadline;
  }
}

// Gives the raw wait status once the child is reaped, or nothing when a signal, a key or the
// deadline ended the wait first, with the child still to be reaped. Without a process descriptor,
// neither deadline nor wake has an effect.
std::optional<int> EventLoop::WaitForChild(pid_t process, int pidfd, const Deadline& deadline,
                                           Wake wake) {
  pollfd ended{pidfd, POLLIN, 0};
  while (true) {
    int status = 0;
    if (pidfd < 0) {
      // A kernel without process descriptors: the child's end is waited for as it comes.
      const pid_t waited = ::waitpid(process, &status, 0);
      if (waited < 0 && errno == EINTR) continue;
      return waited == process ? status : 0;
    }
    const pid_t waited = ::waitpid(process, &status, WNOHANG);
    if (waited == process) return status;
    if (waited < 0 && errno != EINTR) return 0;
    if (waited == 0 && Wait({&ended, 1}, deadline, wake) != End::kReady) return std::nullopt;
  }
}

// True as soon as a descriptor is ready, with the results left in fds; false once the deadline has
// passed.
bool EventLoop::WaitWithoutLoop(std::span<pollfd> fds, const Deadline& deadline) {
  while (true) {
    const timespec left = TimeSpec(deadline.Left(SteadyNow()));
    const int ready = ::ppoll(fds.data(), fds.size(), deadline.never() ? nullptr : &left, nullptr);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category());
    if (deadline.Passed(SteadyNow())) return false;
  }
}

void EventLoop::KillChild(pid_t process) {
  ::kill(process, SIGKILL);
  // Bounded by SIGKILL: the one wait outside the loop.
  while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace rollbook
