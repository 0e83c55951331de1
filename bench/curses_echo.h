#pragma once

#include <optional>

namespace rollbook::bench {

// The program's full-screen terminal beside a bare ncurses program on a pseudo-terminal, each
// in a child process of its own; nullopt where no pseudo-terminal could be had or the child
// failed.
struct TerminalFigures {
  // The CPU time of one key typed at a prompt, in microseconds: through the program's terminal
  // session and console (edited, painted through curses and the program's writer), and through
  // ncurses alone (addch or delch and refresh).
  std::optional<double> program_us_per_key;
  std::optional<double> bare_us_per_key;
  // The times the process woke up during one idle second at a key wait (a wait with a one
  // second deadline: the deadline itself is one).
  std::optional<double> program_idle_wakeups;
  std::optional<double> bare_idle_wakeups;
};

TerminalFigures MeasureTerminals(int keys);

}  // namespace rollbook::bench
