#include "terminal/signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/wait_slice.h"

namespace rollbook {

namespace {

// One bit per signal number that has come and not been taken.
std::atomic<std::uint64_t> g_pending_signals{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

constexpr std::array kWatched{SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH};
constexpr std::array kTerminating{SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashes{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::uint64_t Bit(int signal) { return std::uint64_t{1} << signal; }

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
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    Install(kWatched[i], RecordSignal, 0, &previous_[i]);
  }
  Install(SIGPIPE, SIG_IGN, 0, &previous_.back());
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < kWatched.size(); ++i) sigaction(kWatched[i], &previous_[i], nullptr);
  sigaction(SIGPIPE, &previous_.back(), nullptr);
}

std::optional<int> SignalWatch::Termination() const { return PendingTermination(); }

std::optional<int> SignalWatch::PendingTermination() {
  const std::uint64_t pending = g_pending_signals.load();
  for (const int signal : kTerminating) {
    if ((pending & Bit(signal)) != 0) return signal;
  }
  return std::nullopt;
}

bool SignalWatch::TakeInterrupt() { return Take(SIGINT); }

bool SignalWatch::TakeResize() { return Take(SIGWINCH); }

std::optional<KeyEvent> SignalWatch::TakeEvent() {
  if (const auto signal = Termination()) return Terminated{*signal};
  if (TakeInterrupt()) return Key::Named(KeyCode::kBreak);
  return std::nullopt;
}

KeyEvent SignalWatch::InputEnded(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  if (timeout >= std::chrono::milliseconds::zero()) {
    const auto deadline = Clock::now() + timeout;
    for (auto left = timeout; left > std::chrono::milliseconds::zero();
         left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())) {
      if (auto event = TakeEvent()) return *event;
      // A signal cuts the sleep short; the slice bounds a signal that came just before it.
      poll(nullptr, 0, static_cast<int>(std::min(left, kWaitSlice).count()));
    }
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
