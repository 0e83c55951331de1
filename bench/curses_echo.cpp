#include "curses_echo.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "console/console.h"
#include "key_echo.h"
#include "terminal/start_terminal_session.h"
#include "test_support/fake_console.h"
#include "test_support/pseudo_terminal.h"

namespace rollbook::bench {

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// In the child, on the pseudo-terminal: the prompt with the real display, timed.
[[noreturn]] void TypeInChild(int keys, int result_fd) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  double per_key = -1;
  {
    EventLoop loop;
    const auto terminal = StartTerminalSession(loop);
    test_support::FakeClock clock;
    test_support::MemoryPrinterOpener printer;
    KeyStream stream(keys);
    Console console(terminal->display(), stream, clock, printer, true);
    console.ClearScreen();
    console.Locate(21, 25);
    const double start = ProcessCpuSeconds();
    console.PromptText("Choose 1-7 > ");
    per_key = (ProcessCpuSeconds() - start) / keys * 1e6;
    terminal->Finish(console.screen());
  }
  const ssize_t written = write(result_fd, &per_key, sizeof per_key);
  _exit(written == sizeof per_key ? 0 : 1);
}

// Reads and drops what the child paints until it is done, so it never blocks on the terminal.
void Drain(int master, pid_t child) {
  char bytes[65536];
  while (true) {
    pollfd watch{master, POLLIN, 0};
    if (poll(&watch, 1, 100) > 0 && read(master, bytes, sizeof bytes) <= 0) break;
    if (waitpid(child, nullptr, WNOHANG) == child) return;
  }
  waitpid(child, nullptr, 0);
}

}  // namespace

std::optional<double> CursesEchoMicroseconds(int keys) {
  test_support::PseudoTerminal terminal(25, 80);
  if (!terminal.ready()) return std::nullopt;
  int result[2];
  if (pipe(result) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    terminal.BecomeTerminalOfThisProcess();
    TypeInChild(keys, result[1]);
  }
  close(result[1]);
  if (child < 0) return std::nullopt;
  Drain(terminal.master(), child);
  double per_key = -1;
  const bool got = read(result[0], &per_key, sizeof per_key) == sizeof per_key;
  close(result[0]);
  if (!got || per_key < 0) return std::nullopt;
  return per_key;
}

}  // namespace rollbook::bench
