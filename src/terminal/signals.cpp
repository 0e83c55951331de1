#include "terminal/signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/deadline.h"
#include "base/wait_slice.h"

namespace rollbook {

namespace {

// One bit per signal number that has come and not been taken.
std::atomic<std::uint64_t> g_pending_signals{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// Every signal whose default action ends the process without a fault of its own, the
// real-time ones aside (see TerminatingSignals), and but for the two that only tell of a
// failed write (see kIgnored).
constexpr std::array kTerminatingFixed{SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// Ignored, so that the write fails instead: SIGPIPE for a reader gone away (EPIPE), SIGXFSZ for
// a file at the size limit (EFBIG), which the printer reports as a fault.
constexpr std::array kIgnored{SIGPIPE, SIGXFSZ};
constexpr std::array kCrashes{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Long enough for the hang-up signal that follows the end of a terminal's input.
constexpr std::chrono::milliseconds kHangUpGrace{500};

// Signal numbers run from 1 to 64.
std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// The terminating signals, the real-time ones included (their range is known only at run time).
std::vector<int> TerminatingSignals() {
  std::vector<int> signals(kTerminatingFixed.begin(), kTerminatingFixed.end());
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

extern "C" void RecordSignal(int signal) { g_pending_signals.fetch_or(Bit(signal)); }

bool Take(int signal) { return (g_pending_signals.fetch_and(~Bit(signal)) & Bit(signal)) != 0; }

// What the crash handler restores. A crashing process can rely on nothing else, so this is
// filled in before the handlers go in and read only by them.
struct CrashRestore {
  int fd = -1;
  termios saved{};
  std::array<char, 128> reset{};
  std::size_t reset_length = 0;
};
CrashRestore g_crash_restore;
std::atomic<bool> g_crash_armed{false};

extern "C" void RestoreOnCrash(int signal) {
  if (g_crash_armed.exchange(false)) {
    tcsetattr(g_crash_restore.fd, TCSANOW, &g_crash_restore.saved);
    [[maybe_unused]] const ssize_t written =
        write(g_crash_restore.fd, g_crash_restore.reset.data(), g_crash_restore.reset_length);
  }
  // SA_RESETHAND has put the default action back: raising again ends the process as before.
  raise(signal);
}

void Install(int signal, void (*handler)(int), int flags, struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, previous);
}

}  // namespace

SignalWatch::SignalWatch() {
  g_pending_signals.store(0);
  std::vector<int> watched = TerminatingSignals();
  watched.push_back(SIGINT);
  watched.push_back(SIGWINCH);
  watched.push_back(SIGCONT);
  for (const int signal : watched) {
    previous_.push_back({signal, {}});
    Install(signal, RecordSignal, 0, &previous_.back().second);
  }
  for (const int signal : kIgnored) {
    previous_.push_back({signal, {}});
    Install(signal, SIG_IGN, 0, &previous_.back().second);
  }
}

SignalWatch::~SignalWatch() {
  for (const auto& [signal, action] : previous_) sigaction(signal, &action, nullptr);
}

std::optional<int> SignalWatch::Termination() const { return PendingTermination(); }

std::optional<int> SignalWatch::PendingTermination() {
  const std::uint64_t pending =
      g_pending_signals.load() & ~(Bit(SIGINT) | Bit(SIGWINCH) | Bit(SIGCONT));
  if (pending == 0) return std::nullopt;
  return std::countr_zero(pending) + 1;
}

bool SignalWatch::TakeInterrupt() { return Take(SIGINT); }

bool SignalWatch::TakeResize() { return Take(SIGWINCH); }

bool SignalWatch::TakeContinued() { return Take(SIGCONT); }

std::optional<KeyEvent> SignalWatch::TakeEvent() {
  if (const auto signal = Termination()) return Terminated{*signal};
  if (TakeInterrupt()) return Key::Named(KeyCode::kBreak);
  return std::nullopt;
}

KeyEvent SignalWatch::InputEnded(std::chrono::milliseconds timeout) {
  // A terminal that hangs up ends the input a moment before its SIGHUP arrives.
  if (timeout < std::chrono::milliseconds::zero()) timeout = kHangUpGrace;
  const Deadline deadline = Deadline::FromNow(timeout);
  while (!deadline.Passed(SteadyNow())) {
    if (auto event = TakeEvent()) return *event;
    // A signal cuts the sleep short; the slice bounds a signal that came just before it.
    poll(nullptr, 0, static_cast<int>(deadline.Slice(SteadyNow(), kWaitSlice).count()));
  }
  if (auto event = TakeEvent()) return *event;
  return InputClosed{};
}

CrashGuard::CrashGuard(int fd, const termios& saved, std::string_view reset) {
  g_crash_restore.fd = fd;
  g_crash_restore.saved = saved;
  g_crash_restore.reset_length = std::min(reset.size(), g_crash_restore.reset.size());
  std::memcpy(g_crash_restore.reset.data(), reset.data(), g_crash_restore.reset_length);
  g_crash_armed.store(true);
  for (const int signal : kCrashes)
    Install(signal, RestoreOnCrash, static_cast<int>(SA_RESETHAND | SA_NODEFER));
}

CrashGuard::~CrashGuard() {
  g_crash_armed.store(false);
  for (const int signal : kCrashes) Install(signal, SIG_DFL, 0);
}

}  // namespace rollbook
