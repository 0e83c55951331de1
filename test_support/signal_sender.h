#pragma once

#include <sys/types.h>

namespace rollbook::test_support {

// Sends signals to a process from outside it, as the world does. `SendWhenWaiting` starts a
// helper process that sends `signal` to `target` once `target` sleeps in ppoll (as
// /proc/PID/syscall shows), so that a test of a wait decides from what the program does, not
// from a guess about time. The helper is reaped when this goes.
class SignalSender {
 public:
  SignalSender(pid_t target, int signal);
  ~SignalSender();
  SignalSender(const SignalSender&) = delete;
  SignalSender& operator=(const SignalSender&) = delete;

 private:
  pid_t helper_ = -1;
};

// `pid`'s thread `tid` (the main thread when 0) is blocked in the ppoll system call now.
bool SleepsInPpoll(pid_t pid, pid_t tid = 0);

}  // namespace rollbook::test_support
