#include "terminal/plain_terminal.h"

#include <limits.h>
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <variant>

// What goes to standard output: the rows as lines of text in the locale's character set, and
// on a terminal a carriage return before a row written again after it changed.

namespace rollbook {

namespace {

bool TerminalEchoes() {
  termios modes{};
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && tcgetattr(STDIN_FILENO, &modes) == 0 &&
         (modes.c_lflag & ECHO) != 0;
}

}  // namespace

PlainTerminal::PlainTerminal(bool interactive, EventLoop& loop)
    : interactive_(interactive),
      output_is_terminal_(isatty(STDOUT_FILENO) != 0),
      terminal_echoes_(TerminalEchoes()),
      loop_(loop),
      keys_(STDIN_FILENO, loop) {
  keys_.StartReading();
}

// Once a signal has come to end the program, nothing more is written: the output may go to a
// pipe nobody reads, where a write would wait for ever. A write that waits there when the
// signal comes is cut short by it; pieces of at most PIPE_BUF bytes go into a pipe whole or
// not at all, so the cut write is not taken up again.
void PlainTerminal::Write(std::string_view text) {
  while (!text.empty()) {
    if (loop_.Termination()) {
      __fpurge(stdout);
      return;
    }
    const std::string_view piece = text.substr(0, PIPE_BUF);
    std::fwrite(piece.data(), 1, piece.size(), stdout);
    if (!loop_.Termination()) std::fflush(stdout);
    text.remove_prefix(piece.size());
  }
}

void PlainTerminal::Show(const Screen& screen) {
  if (!output_is_terminal_ || line_echoed_ || !screen.row_pending()) return;
  const auto length = static_cast<std::size_t>(std::min(screen.column(), Screen::kColumns + 1) - 1);
  const std::string_view cells = screen.Row(screen.row()).substr(0, length);
  if (cells == row_written_) return;
  if (cells.starts_with(row_written_)) {
    Write(charset_.Encode(cells.substr(row_written_.size())));
  } else {
    // The row changed where it was written already: write it again over itself.
    std::string text = '\r' + charset_.Encode(cells);
    if (cells.size() < row_written_.size()) {
      text += std::string(row_written_.size() - cells.size(), ' ') + '\r' + charset_.Encode(cells);
    }
    Write(text);
  }
  row_written_ = cells;
}

void PlainTerminal::RowDone(std::string_view cp437_row) {
  if (!line_echoed_) {
    if (row_written_.empty()) {
      Write(charset_.Encode(cp437_row) + '\n');
    } else if (std::string_view(row_written_).starts_with(cp437_row)) {
      Write("\n");
    } else if (cp437_row.starts_with(row_written_)) {
      Write(charset_.Encode(cp437_row.substr(row_written_.size())) + '\n');
    } else {
      Write('\r' + charset_.Encode(cp437_row) + '\n');
    }
  }
  row_written_.clear();
  line_echoed_ = false;
}

KeyEvent PlainTerminal::Wait(std::chrono::milliseconds timeout) {
  KeyEvent event = keys_.Wait(timeout);
  // A key typed at a written row came with a line the terminal echoed, line end included;
  // Ctrl+C comes as a signal, with no line.
  const Key* key = std::get_if<Key>(&event);
  if (terminal_echoes_ && !row_written_.empty() && key != nullptr && key->code != KeyCode::kBreak) {
    line_echoed_ = true;
  }
  return event;
}

void PlainTerminal::Finish(const Screen& screen) {
  if (screen.row_pending()) RowDone(screen.RowText(screen.row()));
}

}  // namespace rollbook
