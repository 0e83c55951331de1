#include "event_loop/signal_policy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "base/failure.h"

namespace rollbook {

namespace {

// One bit per signal number that has come and not been taken; whether one of them ends the
// program (set after its bit, for the one load of a flag that a record pass makes per line);
// the wake pipe's write end.
std::atomic<std::uint64_t> g_pending_signals{0};
std::atomic<bool> g_termination_came{false};
std::atomic<int> g_wake_write{-1};
int g_wake_read = -1;
// SIGINT ends the program (a command's run).
std::atomic<bool> g_interrupt_ends{false};
// How many LongLibraryCall marks are alive.
std::atomic<int> g_long_calls{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Every signal whose default action ends the process without a fault of its own, the
// real-time ones aside (their range is known only at run time), but for the two that only tell
// of a failed write.
constexpr std::array kTerminatingFixed{SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::array kIgnored{SIGPIPE, SIGXFSZ};
constexpr std::array kEvents{SIGINT, SIGWINCH, SIGCONT, SIGTSTP};
constexpr std::array kCrashes{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Signal numbers run from 1 to 64.
constexpr std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }

constexpr std::uint64_t EventBits() {
  std::uint64_t bits = 0;
  for (const int signal : kEvents) bits |= Bit(signal);
  return bits;
}

// The pending signals that end the program.
std::uint64_t TerminatingBits() {
  return ~EventBits() | (g_interrupt_ends.load() ? Bit(SIGINT) : 0);
}

struct CrashRestore {
  int fd = -1;
  termios saved{};
  std::array<char, 256> reset{};
  std::size_t reset_length = 0;
};
CrashRestore g_crash_restore;
std::atomic<bool> g_crash_armed{false};

// Async signal safe. Output held up by XOFF is let go first, so that the reset reaches the
// terminal (Linux lets TCOON undo only a TCOOFF, not a typed Ctrl+S).
void RestoreTerminalNow() {
  if (!g_crash_armed.exchange(false)) return;
  // A terminal that another job holds is left alone.
  if (const pid_t owner = tcgetpgrp(g_crash_restore.fd); owner > 0 && owner != getpgrp()) return;
  tcflow(g_crash_restore.fd, TCOOFF);
  tcflow(g_crash_restore.fd, TCOON);
  tcsetattr(g_crash_restore.fd, TCSANOW, &g_crash_restore.saved);
  [[maybe_unused]] const ssize_t written =
      write(g_crash_restore.fd, g_crash_restore.reset.data(), g_crash_restore.reset_length);
}

extern "C" void RestoreOnCrash(int signal) {
  RestoreTerminalNow();
  // SA_RESETHAND has put the default action back: raising again ends the process as before.
  raise(signal);
}

extern "C" void RecordSignal(int signal) {
  const int saved_errno = errno;
  // Going on drops a stop not yet taken.
  if (signal == SIGCONT) g_pending_signals.fetch_and(~Bit(SIGTSTP));
  g_pending_signals.fetch_or(Bit(signal));
  if ((Bit(signal) & TerminatingBits()) != 0) {
    g_termination_came.store(true);
    // A long library call looks at no flag: the process ends here, before the call has made
    // anything the target's.
    if (g_long_calls.load() > 0) {
      RestoreTerminalNow();
      _exit(128 + signal);
    }
  }
  if (const int fd = g_wake_write.load(); fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, "", 1);
  }
  errno = saved_errno;
}

}  // namespace

SignalPolicy::SignalPolicy() {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
  g_wake_read = ends[0];
  g_pending_signals.store(0);
  g_termination_came.store(false);
  g_interrupt_ends.store(false);
  g_long_calls.store(0);
  g_wake_write.store(ends[1]);
  for (int signal : kTerminatingFixed) Install(signal, RecordSignal, 0);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, RecordSignal, 0);
  struct sigaction interrupt {};
  sigaction(SIGINT, nullptr, &interrupt);
  interrupts_ignored_ = interrupt.sa_handler == SIG_IGN;
  if (!interrupts_ignored_) Install(SIGINT, RecordSignal, 0);
  for (const int signal : {SIGWINCH, SIGCONT}) Install(signal, RecordSignal, 0);
  for (const int signal : kIgnored) Install(signal, SIG_IGN, 0);
  for (const int signal : kCrashes) {
    Install(signal, RestoreOnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  }
  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  stops_ignored_ = stop.sa_handler == SIG_IGN;
}

SignalPolicy::~SignalPolicy() {
  DisarmCrashRestore();
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    sigaction(it->first, &it->second, nullptr);
  }
  const int write_end = g_wake_write.exchange(-1);
  close(write_end);
  close(g_wake_read);
  g_wake_read = -1;
}

void SignalPolicy::Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  previous_.push_back({signal, {}});
  sigaction(signal, &action, &previous_.back().second);
}

int SignalPolicy::wake_fd() const { return g_wake_read; }

const std::atomic<bool>& SignalPolicy::termination_flag() const { return g_termination_came; }

void SignalPolicy::Drain() const {
  std::array<char, 64> sink;
  while (read(g_wake_read, sink.data(), sink.size()) > 0) {
  }
}

std::optional<int> SignalPolicy::Termination() const {
  // After a relaxed look at termination_flag: the bits stored before the flag are seen.
  std::atomic_thread_fence(std::memory_order_acquire);
  const std::uint64_t pending = g_pending_signals.load() & TerminatingBits();
  if (pending == 0) return std::nullopt;
  return std::countr_zero(pending) + 1;
}

bool SignalPolicy::Take(int signal) const {
  return (g_pending_signals.fetch_and(~Bit(signal)) & Bit(signal)) != 0;
}

bool SignalPolicy::EventPending() const { return (g_pending_signals.load() & EventBits()) != 0; }

void SignalPolicy::EndOnInterrupt() {
  g_interrupt_ends.store(true);
  // One that came before counts from now on.
  if ((g_pending_signals.load() & Bit(SIGINT)) != 0) g_termination_came.store(true);
}

void SignalPolicy::RecordStop() const {
  if (!stops_ignored_) g_pending_signals.fetch_or(Bit(SIGTSTP));
}

void SignalPolicy::HandleStops() {
  if (stops_ignored_ || stops_handled_) return;
  Install(SIGTSTP, RecordSignal, 0);
  stops_handled_ = true;
}

void SignalPolicy::StopAsByDefault(int signal) const {
  if (stops_ignored_) return;
  struct sigaction previous {};
  sigaction(signal, nullptr, &previous);
  if (signal != SIGTSTP && previous.sa_handler == SIG_IGN) return;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, nullptr);
  // Returns once the shell continues the program; at once where no shell controls the job.
  raise(signal);
  sigaction(signal, &previous, nullptr);
  // Going on again, the program is told so by SIGCONT as well: the caller sees to it. A stop
  // that came while it was stopped was this one.
  Take(SIGTSTP);
}

void ArmCrashRestore(int fd, const termios& saved, std::string_view reset) {
  g_crash_armed.store(false);
  g_crash_restore.fd = fd;
  g_crash_restore.saved = saved;
  g_crash_restore.reset_length = std::min(reset.size(), g_crash_restore.reset.size());
  std::memcpy(g_crash_restore.reset.data(), reset.data(), g_crash_restore.reset_length);
  g_crash_armed.store(true);
}

void DisarmCrashRestore() { g_crash_armed.store(false); }

LongLibraryCall::LongLibraryCall() {
  // Marked first, looked at second: a signal between the two is seen by one or the other.
  g_long_calls.fetch_add(1);
  if (g_termination_came.load()) {
    g_long_calls.fetch_sub(1);
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t pending = g_pending_signals.load() & TerminatingBits();
    throw ProgramEnd(EndReason::kSignal, pending == 0 ? SIGTERM : std::countr_zero(pending) + 1);
  }
}

LongLibraryCall::~LongLibraryCall() { g_long_calls.fetch_sub(1); }

}  // namespace rollbook
