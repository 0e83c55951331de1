#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_source.h"

namespace rollbook {

// The signals a terminal session watches while the program runs. The handlers only record
// which signal came; the key wait looks at the record. They are installed without
// SA_RESTART, so a signal cuts short the wait it arrives in. SIGPIPE and SIGXFSZ are ignored,
// so a reader that went away and a file at its size limit show up as failed writes. The old
// dispositions come back on destruction.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that ends the program (any whose default action would end it: SIGTERM, SIGHUP,
  // SIGQUIT, SIGUSR1, SIGALRM ...), once one has come.
  std::optional<int> Termination() const;
  // The same for code that has no watch at hand, such as a printer that waits: nothing before
  // the first watch is made.
  static std::optional<int> PendingTermination();
  // SIGINT came since the last call: it counts as Ctrl+C.
  bool TakeInterrupt();
  // SIGWINCH came since the last call: the terminal changed its size.
  bool TakeResize();
  // SIGCONT came since the last call: the program was stopped and goes on again.
  bool TakeContinued();

  // What a recorded signal makes of a key wait: Terminated, or the Break key for SIGINT.
  std::optional<KeyEvent> TakeEvent();
  // For input that has ended: waits out `timeout` unless a signal comes first, so that callers
  // that poll never spin, then reports the end (or the signal). A wait without limit waits a
  // moment for the hang-up signal that may follow.
  KeyEvent InputEnded(std::chrono::milliseconds timeout);

 private:
  // Each watched and each ignored signal, with its disposition as it was before.
  std::vector<std::pair<int, struct sigaction>> previous_;
};

// Puts the terminal back as far as a crashing process still can. While armed, SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS and SIGTRAP first restore the saved terminal modes of
// `fd` and write `reset` (the sequences that leave the full-screen modes), then the signal takes
// its default course. Only one guard is armed at a time.
class CrashGuard {
 public:
  CrashGuard(int fd, const termios& saved, std::string_view reset);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

}  // namespace rollbook
