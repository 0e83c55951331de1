#include "terminal/curses_terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/wait_slice.h"
#include "terminal/curses_keys.h"

// What goes to the terminal, besides what ncurses sends for painting: its start-up and end
// sequences (alternate screen, keypad transmit mode), the bell, and after the end the rows of
// the last screen as plain text lines.

namespace rollbook {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr int kMinimumRows = Screen::kRows - 1;
constexpr int kEscapeDelayMs = 35;
constexpr std::string_view kTooSmallNotice =
    "Please make this terminal at least 80 columns by 24 rows";

// The terminal description's string `name`, or "" when it has none.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return value;
}

}  // namespace

std::unique_ptr<CursesTerminal> CursesTerminal::Open() {
  std::unique_ptr<CursesTerminal> terminal(new CursesTerminal());
  if (!terminal->Setup()) return nullptr;
  return terminal;
}

CursesTerminal::~CursesTerminal() { modes_.UndoAll(); }

bool CursesTerminal::Setup() {
  termios shell_modes{};
  const bool have_shell_modes = tcgetattr(STDOUT_FILENO, &shell_modes) == 0;
  // The size comes from the terminal itself, not from LINES and COLUMNS in the environment.
  use_tioctl(TRUE);
  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) return false;
  modes_.Push([this] {
    endwin();
    delscreen(curses_);
    curses_ = nullptr;
  });
  if (Capability("cup").empty()) return false;
  raw();
  nonl();
  noecho();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  DefineKnownKeySequences();
  if (have_shell_modes) {
    const std::string reset =
        Capability("rmkx") + Capability("sgr0") + Capability("cnorm") + Capability("rmcup");
    crash_guard_.emplace(STDOUT_FILENO, shell_modes, reset);
    modes_.Push([this] { crash_guard_.reset(); });
  }
  return true;
}

void CursesTerminal::Show(const Screen& screen) {
  shown_ = screen;
  Paint(false);
}

void CursesTerminal::Paint(bool force) {
  if (LINES < kMinimumRows || COLS < Screen::kColumns) {
    if (force || !notice_painted_) PaintNotice();
    refresh();
    return;
  }
  if (notice_painted_) {
    erase();
    notice_painted_ = false;
    force = true;
  }
  const int first_row = (LINES < Screen::kRows && shown_.row() == Screen::kRows) ? 2 : 1;
  if (force || painted_version_ != shown_.version() || painted_first_row_ != first_row) {
    const bool every_row = force || !painted_version_ || painted_first_row_ != first_row;
    const int rows = std::min(LINES, Screen::kRows);
    std::array<cchar_t, Screen::kColumns> line{};
    for (int row = 0; row < rows; ++row) {
      const std::string_view cells = shown_.Row(first_row + row);
      // A typed key changes one row: only changed rows are converted and handed to curses.
      if (!every_row && cells == painted_.Row(first_row + row)) continue;
      for (int column = 0; column < Screen::kColumns; ++column) {
        const wchar_t glyph[2] = {
            charset_.Glyph(static_cast<std::uint8_t>(cells[static_cast<std::size_t>(column)])), 0};
        setcchar(&line[static_cast<std::size_t>(column)], glyph, A_NORMAL, 0, nullptr);
      }
      mvadd_wchnstr(row, 0, line.data(), Screen::kColumns);
    }
    painted_ = shown_;
    painted_version_ = shown_.version();
    painted_first_row_ = first_row;
  }
  if (shown_.beeps() != beeps_rung_) {
    beeps_rung_ = shown_.beeps();
    beep();
  }
  // Column 81 (a full row) shows the cursor on the last column.
  move(shown_.row() - first_row, std::min(shown_.column(), Screen::kColumns) - 1);
  refresh();
}

void CursesTerminal::PaintNotice() {
  erase();
  const int width = std::max(COLS, 1);
  int row = 0;
  for (std::size_t start = 0; start < kTooSmallNotice.size() && row < LINES; ++row) {
    const std::string_view part = kTooSmallNotice.substr(start, static_cast<std::size_t>(width));
    mvaddnstr(row, 0, part.data(), static_cast<int>(part.size()));
    start += part.size();
  }
  move(0, 0);
  notice_painted_ = true;
}

void CursesTerminal::Resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  Repaint();
}

void CursesTerminal::Repaint() {
  erase();
  notice_painted_ = false;
  Paint(true);
}

bool CursesTerminal::InputGone() const {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

KeyEvent CursesTerminal::Wait(milliseconds timeout) {
  const bool forever = timeout < milliseconds::zero();
  const auto deadline = SteadyClock::now() + (forever ? milliseconds::zero() : timeout);
  const auto left = [&] {
    return std::max(std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now()),
                    milliseconds::zero());
  };
  while (true) {
    if (auto event = signals_.TakeEvent()) return *event;
    if (signals_.TakeResize()) Resize();
    if (input_closed_) return signals_.InputEnded(forever ? kForever : left());
    wtimeout(stdscr,
             static_cast<int>((forever ? kWaitSlice : std::min(left(), kWaitSlice)).count()));
    wint_t character = 0;
    const int status = wget_wch(stdscr, &character);
    if (status == ERR) {
      if (InputGone())
        input_closed_ = true;
      else if (!forever && left() == milliseconds::zero())
        return NoKey{};
      continue;
    }
    if (status == KEY_CODE_YES) {
      if (character == KEY_RESIZE) {
        // The library has taken the new size already.
        Repaint();
      } else if (const auto key = KeyFromCursesCode(static_cast<int>(character))) {
        return *key;
      }
      continue;
    }
    if (const auto key = KeyFromCursesCharacter(static_cast<wchar_t>(character))) return *key;
  }
}

void CursesTerminal::Finish(const Screen& screen) {
  modes_.UndoAll();
  int last_row = screen.row();
  for (int row = Screen::kRows; row > last_row; --row) {
    if (!screen.RowText(row).empty()) {
      last_row = row;
      break;
    }
  }
  for (int row = 1; row <= last_row; ++row) {
    const std::string line = charset_.Encode(screen.RowText(row)) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
}

}  // namespace rollbook
