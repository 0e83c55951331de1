#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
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

// The owner of the terminal, told of the signals of job control wherever the program waits.
class JobControl {
 public:
  virtual ~JobControl() = default;
  // Acts on a stop (SIGTSTP, Ctrl+Z), a continue and a change of size that came, each taken
  // from the signal policy.
  virtual void TakeJobSignals() = 0;
};

// The one wait of the program, and its signal policy. Every wait (the key wait, pauses, the
// printer's, the lock's, the spooler's, a child's end, the terminal's room) is one blocking
// ppoll on the caller's descriptors (any number), the keyboard and the wake pipe of the signal
// handlers, with the deadline's time left: it sleeps until something happens, never in
// slices. A signal that came before the wait began has left a byte in the pipe, so it is never
// missed. Every wait but those at the end (kDescriptors) acts on job control at once: a stop
// stops the program in the middle of a print or of a printer's wait, which goes on after it
// from where it stood.
//
// Bounded waits at the end of the program are waits of this loop too (kDescriptors: the
// terminal's grace for its last sequences, a killed child's end); the only wait outside it is
// the reaping of a child already killed with SIGKILL (KillChild), which SIGKILL bounds, and on
// a kernel without process descriptors the wait for a child's end (WaitForChild).
class EventLoop {
 public:
  // What a wait returns at.
  enum class End { kReady, kInput, kSignal, kDeadline };
  // What besides its descriptors and its deadline ends a wait: a terminating signal only (a
  // printer's wait), also keys and the signals the key wait acts on, or nothing (a bounded
  // wait of the program's end, once the signal that ends it has come).
  enum class Wake { kTermination, kAnyEvent, kDescriptors };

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
  // Who acts on job control in every wait; nullptr for none (the stops keep their default).
  void SetJobControl(JobControl* owner) { job_control_ = owner; }
  // Reads the bytes waiting on the keyboard now, if any, and acts on job control (between
  // blocks of work).
  void ReadInputNow();
  // Acts on the signals of job control that came (JobControl); without an owner of the
  // terminal they are only taken.
  void TakeJobSignals();

  // Waits until one of `fds` has an event (its revents set), a key byte was read (kAnyEvent),
  // a signal came that `wake` names, or `deadline` passed.
  End Wait(std::span<pollfd> fds, const Deadline& deadline, Wake wake = Wake::kTermination);

  // Waits for the child `process` (`pidfd` its process descriptor) to end and reaps it: its
  // wait status, or nullopt when the wait ended first (a signal that `wake` names, the
  // deadline) and the child is still running.
  std::optional<int> WaitForChild(pid_t process, int pidfd, const Deadline& deadline,
                                  Wake wake = Wake::kTermination);
  // Ends the child `process` with SIGKILL and reaps it.
  static void KillChild(pid_t process);
  // The wait of code that runs without the program's loop (the printers in their own tests):
  // until one of `fds` has an event (true) or `deadline` passed, hearing no signal.
  static bool WaitWithoutLoop(std::span<pollfd> fds, const Deadline& deadline);

 private:
  bool Woken(Wake wake) const;

  SignalPolicy signals_;
  const std::atomic<bool>& termination_flag_ = signals_.termination_flag();
  InputWatcher* keyboard_ = nullptr;
  JobControl* job_control_ = nullptr;
  // Job control is being acted on: a wait inside it does not act on it again.
  bool in_job_control_ = false;
  // How many times the keyboard was read, in a wait or by ReadInputNow.
  std::uint64_t input_reads_ = 0;
};

}  // namespace rollbook
