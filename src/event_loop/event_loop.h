#pragma once

#include <poll.h>

#include <optional>
#include <span>

#include "base/deadline.h"
#include "event_loop/signal_policy.h"

namespace rollbook {

// The operator's keyboard as the loop sees it: a descriptor it reads whenever the program
// waits, so that every byte is read, and time-stamped, as it arrives.
class InputWatcher {
 public:
  virtual ~InputWatcher() = default;
  virtual int input_fd() const = 0;
  // False while the store of bytes read is full, and once input has ended.
  virtual bool WantsInput() const = 0;
  // Reads what is waiting, without blocking.
  virtual void ReadInput() = 0;
};

// The one wait of the program, and its signal policy. Every wait (the key wait, pauses, the
// printer's, the lock's, the spooler's) is one blocking ppoll on the caller's descriptors,
// the keyboard and the wake pipe of the signal handlers, with the deadline's time left: it
// sleeps until something happens, never in slices. A signal that came before the wait began
// has left a byte in the pipe, so it is never missed.
class EventLoop {
 public:
  // What a wait returns at.
  enum class End { kReady, kInput, kSignal, kDeadline };
  // What besides its descriptors and its deadline ends a wait: a terminating signal only (a
  // printer's wait), or also keys and the signals the key wait acts on.
  enum class Wake { kTermination, kAnyEvent };

  EventLoop() = default;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  SignalPolicy& signals() { return signals_; }
  std::optional<int> Termination() const {
    if (!termination_flag().load(std::memory_order_relaxed)) return std::nullopt;
    return signals_.Termination();
  }
  const std::atomic<bool>& termination_flag() const { return termination_flag_; }

  // The keyboard read while waiting; nullptr for none.
  void Watch(InputWatcher* keyboard) { keyboard_ = keyboard; }
  // Reads the bytes waiting on the keyboard now, if any (between blocks of work).
  void ReadInputNow();

  // Waits until one of `fds` (at most two) has an event (its revents set), a key byte was
  // read (kAnyEvent), a signal came that `wake` names, or `deadline` passed.
  End Wait(std::span<pollfd> fds, const Deadline& deadline, Wake wake = Wake::kTermination);

 private:
  bool Woken(Wake wake) const;

  SignalPolicy signals_;
  const std::atomic<bool>& termination_flag_ = signals_.termination_flag();
  InputWatcher* keyboard_ = nullptr;
};

}  // namespace rollbook
