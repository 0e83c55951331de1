#include "terminal/plain_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace rollbook {

PlainTerminal::PlainTerminal(bool interactive)
    : interactive_(interactive), keys_(STDIN_FILENO, signals_) {
  if (isatty(STDIN_FILENO)) MakeInputRaw();
}

PlainTerminal::~PlainTerminal() { modes_.UndoAll(); }

// Keys one at a time, not echoed, Ctrl+C as a byte; output processing stays on, since
// standard error may still go to this terminal.
void PlainTerminal::MakeInputRaw() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  crash_guard_.emplace(STDIN_FILENO, saved, "");
  modes_.Push([this, saved] {
    crash_guard_.reset();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  });
}

void PlainTerminal::RowDone(std::string_view cp437_row) {
  const std::string line = charset_.Encode(cp437_row) + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void PlainTerminal::Finish(const Screen& screen) {
  modes_.UndoAll();
  if (screen.row_pending()) RowDone(screen.RowText(screen.row()));
}

}  // namespace rollbook
