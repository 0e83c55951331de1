#include "curses_echo.h"

#include <curses.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>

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

void SetUpChild() {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
}

// The times this process gave up the processor of its own accord so far.
double WakeUps() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_nvcsw);
}

// In the child: the prompt with the real display, timed.
double ProgramPerKey(int keys) {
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
  const double per_key = (ProcessCpuSeconds() - start) / keys * 1e6;
  terminal->Finish(console.screen());
  return per_key;
}

// In the child: a letter and its erasure in turn, through ncurses alone.
double BarePerKey(int keys) {
  newterm(nullptr, stdout, stdin);
  raw();
  noecho();
  mvaddstr(20, 24, "Choose 1-7 > ");
  refresh();
  const double start = ProcessCpuSeconds();
  for (int key = 0; key < keys; ++key) {
    if (key % 2 == 0) {
      addch('a');
    } else {
      move(20, 37);
      delch();
    }
    refresh();
  }
  const double per_key = (ProcessCpuSeconds() - start) / keys * 1e6;
  endwin();
  return per_key;
}

// In the child: one second at the program's key wait, nobody typing.
double ProgramIdle() {
  EventLoop loop;
  const auto terminal = StartTerminalSession(loop);
  const double before = WakeUps();
  terminal->keys().Wait(std::chrono::milliseconds(1000));
  const double wakeups = WakeUps() - before;
  terminal->Finish(Screen{});
  return wakeups;
}

// In the child: one second at ncurses' own key wait.
double BareIdle() {
  newterm(nullptr, stdout, stdin);
  raw();
  noecho();
  timeout(1000);
  const double before = WakeUps();
  getch();
  const double wakeups = WakeUps() - before;
  endwin();
  return wakeups;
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

// Runs `work` in a child on a pseudo-terminal of its own and hands back what it measured.
std::optional<double> InChild(const std::function<double()>& work) {
  test_support::PseudoTerminal terminal(25, 80);
  if (!terminal.ready()) return std::nullopt;
  int result[2];
  if (pipe(result) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    terminal.BecomeTerminalOfThisProcess();
    SetUpChild();
    const double figure = work();
    const ssize_t written = write(result[1], &figure, sizeof figure);
    _exit(written == sizeof figure ? 0 : 1);
  }
  close(result[1]);
  if (child < 0) return std::nullopt;
  Drain(terminal.master(), child);
  double figure = -1;
  const bool got = read(result[0], &figure, sizeof figure) == sizeof figure;
  close(result[0]);
  if (!got || figure < 0) return std::nullopt;
  return figure;
}

}  // namespace

TerminalFigures MeasureTerminals(int keys) {
  TerminalFigures figures;
  figures.program_us_per_key = InChild([keys] { return ProgramPerKey(keys); });
  figures.bare_us_per_key = InChild([keys] { return BarePerKey(keys); });
  figures.program_idle_wakeups = InChild(ProgramIdle);
  figures.bare_idle_wakeups = InChild(BareIdle);
  return figures;
}

}  // namespace rollbook::bench
