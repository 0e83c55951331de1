#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace rollbook {

// The program's dispositions of every signal, for the menus and the commands alike; made
// first thing in main, one at a time, the old dispositions back on destruction.
// - SIGPIPE and SIGXFSZ are ignored: a reader gone away and a file at its size limit come back
//   as EPIPE and EFBIG from the write, and take the ordinary failure path.
// - The terminating signals (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, the real-time ones ...),
//   SIGINT, SIGWINCH and SIGCONT are recorded; the handler then writes a byte into the wake
//   pipe, so that the one wait of the program (EventLoop::Wait) returns. No handler does more,
//   so no library code ever runs inside one. Installed without SA_RESTART. A SIGCONT drops a
//   stop recorded and not yet taken: the program goes on instead. SIGINT is the menus' break
//   key, and ends a command (EndOnInterrupt); one the parent left ignored (a shell's
//   background job) stays ignored.
// - Inside a long library call marked by a LongLibraryCall (the workbook's close, the PDF's
//   pages), which looks at no flag, a signal that ends the program ends the process from the
//   handler at once, with the status 128 + N: what such a call writes is not yet the
//   target's, so nothing of it is left behind.
// - The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) put the
//   terminal back from the data ArmCrashRestore saved, on whatever thread they come, then take
//   their default course.
// - SIGTSTP keeps its default until a full-screen session asks to handle stops itself
//   (HandleStops); one the parent left ignored stays ignored.
class SignalPolicy {
 public:
  SignalPolicy();
  ~SignalPolicy();
  SignalPolicy(const SignalPolicy&) = delete;
  SignalPolicy& operator=(const SignalPolicy&) = delete;

  // The read end of the wake pipe: readable once a signal came since the last Drain.
  int wake_fd() const;
  void Drain() const;

  // The signal that ends the program, once one has come.
  std::optional<int> Termination() const;
  // True once a signal that ends the program has come: a flag to read with one relaxed load
  // where Termination would be asked too often (after every printer line), Termination then
  // telling which signal it was.
  const std::atomic<bool>& termination_flag() const;
  // `signal` (SIGINT, SIGWINCH, SIGCONT, SIGTSTP) came since the last call.
  bool Take(int signal) const;
  // One of SIGINT, SIGWINCH, SIGCONT and SIGTSTP came and was not taken yet.
  bool EventPending() const;

  // SIGINT ends the program from now on (a command), unless the parent left it ignored.
  void EndOnInterrupt();
  // The parent left SIGINT ignored.
  bool interrupts_ignored() const { return interrupts_ignored_; }

  // Records a stop as SIGTSTP does (Ctrl+Z typed in raw mode); stops recorded again before
  // the first is taken are one stop.
  void RecordStop() const;

  // SIGTSTP is recorded from now on, unless the parent left it ignored.
  void HandleStops();
  // The parent left SIGTSTP ignored: the program is never stopped by it (nor by Ctrl+Z).
  bool stops_ignored() const { return stops_ignored_; }
  // Stops the program as the default action of `signal` (SIGTSTP, or SIGTTOU for a terminal
  // that another job holds) does, and returns once it is continued; nothing when stops are
  // ignored, or that signal is.
  void StopAsByDefault(int signal = SIGTSTP) const;

 private:
  void Install(int signal, void (*handler)(int), int flags);

  // Each signal handled, with its disposition as it was before.
  std::vector<std::pair<int, struct sigaction>> previous_;
  bool stops_ignored_ = false;
  bool stops_handled_ = false;
  bool interrupts_ignored_ = false;
};

// Marks a long call into a library that looks at no flag of the program's (libxlsxwriter's
// close, cairo's page output) for as long as it lives: a signal that ends the program ends the
// process inside it at once (see SignalPolicy). One that came before the mark unwinds instead:
// the constructor throws ProgramEnd, and the call is not made.
class LongLibraryCall {
 public:
  LongLibraryCall();
  ~LongLibraryCall();
  LongLibraryCall(const LongLibraryCall&) = delete;
  LongLibraryCall& operator=(const LongLibraryCall&) = delete;
};

// What a crashing process puts back on the terminal `fd`: the `saved` modes, then `reset` (the
// sequences that leave the full-screen modes; the longest part that fits 256 bytes). Async
// signal safe to read: filled in while disarmed.
void ArmCrashRestore(int fd, const termios& saved, std::string_view reset);
void DisarmCrashRestore();

}  // namespace rollbook
