#pragma once

#include <algorithm>
#include <chrono>

namespace rollbook {

// The steady clock's reading, in milliseconds.
inline std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// The moment a wait gives up, on one steady time line whose readings the caller passes in (the
// steady clock, or a test's clock). A negative timeout is a wait without a limit: its deadline
// never comes.
class Deadline {
 public:
  // What Left() tells of a deadline that never comes.
  static constexpr std::chrono::milliseconds kNever{-1};

  Deadline(std::chrono::milliseconds now, std::chrono::milliseconds timeout)
      : at_(now + timeout), never_(timeout < std::chrono::milliseconds::zero()) {}
  // `timeout` from now on the steady clock.
  static Deadline FromNow(std::chrono::milliseconds timeout) { return {SteadyNow(), timeout}; }

  bool never() const { return never_; }
  bool Passed(std::chrono::milliseconds now) const { return !never_ && now >= at_; }
  // The time left at `now`, never below zero; kNever when the deadline never comes.
  std::chrono::milliseconds Left(std::chrono::milliseconds now) const {
    if (never_) return kNever;
    return std::max(at_ - now, std::chrono::milliseconds::zero());
  }

 private:
  std::chrono::milliseconds at_;
  bool never_;
};

}  // namespace rollbook
