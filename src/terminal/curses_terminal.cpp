#include "terminal/curses_terminal.h"

#include <curses.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "base/deadline.h"

// What goes to the terminal, besides what ncurses sends for painting: its start-up and end
// sequences (alternate screen, keypad transmit mode), the bell, and after the end either the
// rows of the last screen as plain text lines (a terminal with an alternate screen) or a cursor
// address. Every string of the terminal's description goes out through tputs, which turns its
// padding ("$<5>") into the delay it asks for instead of text.

namespace rollbook {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr int kMinimumRows = Screen::kRows - 1;
// Ctrl+Z: with the terminal in raw mode it comes as a byte, not as the stop signal.
constexpr Key kSuspendKey = Key::Character(0x1A);
constexpr std::string_view kTooSmallNotice =
    "Please make this terminal at least 80 columns by 24 rows";

// The terminal description's string `name`, or "" when it has none.
std::string Capability(const std::string& name) {
  const char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return value;
}

// tputs hands the bytes it makes to a function without a context: this is the text they go to.
thread_local std::string* t_tputs_output = nullptr;

int AppendTputsByte(int byte) {
  t_tputs_output->push_back(static_cast<char>(byte));
  return byte;
}

// A string of the terminal's description as the bytes to send, its padding worked out.
std::string Padded(const std::string& capability) {
  std::string bytes;
  if (capability.empty()) return bytes;
  t_tputs_output = &bytes;
  tputs(capability.c_str(), 1, AppendTputsByte);
  t_tputs_output = nullptr;
  return bytes;
}

// Sends a string of the terminal's description along with what curses paints.
void Send(const std::string& capability) {
  if (!capability.empty()) putp(capability.c_str());
}

// The keys the terminal's description names, with what each is on the PC keyboard: kf13 to
// kf24 are Shift with F1 to F12.
std::vector<TerminalKey> DescribedKeys() {
  constexpr auto Scan = [](int code) {
    return Key{KeyCode::kExtended, static_cast<std::uint8_t>(code)};
  };
  std::vector<std::pair<std::string, Key>> named = {
      {"kcuu1", Scan(72)},
      {"kcud1", Scan(80)},
      {"kcub1", Key::Named(KeyCode::kLeft)},
      {"kcuf1", Key::Named(KeyCode::kRight)},
      {"khome", Key::Named(KeyCode::kHome)},
      {"kend", Key::Named(KeyCode::kEnd)},
      {"kich1", Key::Named(KeyCode::kInsert)},
      {"kdch1", Key::Named(KeyCode::kDelete)},
      {"kpp", Scan(73)},
      {"knp", Scan(81)},
      {"kcbt", Scan(15)},
      {"kent", Key::Named(KeyCode::kEnter)},
      {"kbs", Key::Named(KeyCode::kBackspace)},
      {"kf11", Scan(133)},
      {"kf12", Scan(134)},
      {"kf23", Scan(135)},
      {"kf24", Scan(136)},
  };
  for (int number = 1; number <= 10; ++number) {
    named.emplace_back("kf" + std::to_string(number), Scan(58 + number));
    named.emplace_back("kf" + std::to_string(12 + number), Scan(83 + number));
  }
  std::vector<TerminalKey> keys;
  for (const auto& [name, key] : named) {
    if (std::string bytes = Capability(name); !bytes.empty())
      keys.push_back({std::move(bytes), key});
  }
  return keys;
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
  errno = 0;
  curses_ = newterm(nullptr, stdout, stdin);
  if (curses_ == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }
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
  // Keys are read from standard input by the program itself: curses must neither read them
  // nor hold back a repaint while some are waiting.
  typeahead(-1);
  if (have_shell_modes) KeepFlowControl(shell_modes);
  alternate_screen_ = !Capability("smcup").empty();
  keys_.SetTerminalKeys(DescribedKeys());
  // With the keypad in transmit mode the keys send what the description says they do.
  Send(Capability("smkx"));
  modes_.Push([] { Send(Capability("rmkx")); });
  if (have_shell_modes) {
    const std::string reset = Padded(Capability("sgr0")) + Padded(Capability("cnorm")) +
                              Padded(Capability("rmkx")) + Padded(Capability("rmcup"));
    crash_guard_.emplace(STDOUT_FILENO, shell_modes, reset);
    modes_.Push([this] { crash_guard_.reset(); });
  }
  return true;
}

// Raw mode switches XON/XOFF flow control off; a serial line may need it, so it stays as the
// operator had it.
void CursesTerminal::KeepFlowControl(const termios& shell_modes) {
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  constexpr tcflag_t kFlowControl = IXON | IXOFF;
  modes.c_iflag = (modes.c_iflag & ~kFlowControl) | (shell_modes.c_iflag & kFlowControl);
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
  // What curses puts back whenever it takes the terminal again.
  def_prog_mode();
}

void CursesTerminal::Show(const Screen& screen) {
  shown_ = screen;
  Paint(false);
}

bool CursesTerminal::TooSmall() const { return LINES < kMinimumRows || COLS < Screen::kColumns; }

void CursesTerminal::Paint(bool force) {
  if (TooSmall()) {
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

KeyEvent CursesTerminal::Wait(milliseconds timeout) {
  const Deadline deadline = Deadline::FromNow(timeout);
  while (true) {
    const KeyEvent event = keys_.Wait(deadline.Left(SteadyNow()));
    const Key* key = std::get_if<Key>(&event);
    if (key == nullptr) return event;
    if (*key == kSuspendKey) {
      Suspend();
    } else if (TooSmall()) {
      // Keys typed at a screen the operator cannot see are not acted on.
      beep();
      refresh();
    } else {
      return *key;
    }
  }
}

void CursesTerminal::Suspend() {
  Send(Capability("rmkx"));
  endwin();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction previous {};
  sigaction(SIGTSTP, &stop, &previous);
  // Returns once the shell continues the program; at once where no shell controls the job.
  raise(SIGTSTP);
  sigaction(SIGTSTP, &previous, nullptr);
  // Going on again, the program is told so by SIGCONT as well: it is seen to here.
  signals_.TakeContinued();
  Continued();
}

// Stopped by Ctrl+Z or from outside (kill -STOP), the program left the terminal to the shell,
// which set its own modes and wrote on it; its size may have changed meanwhile.
void CursesTerminal::Continued() {
  reset_prog_mode();
  Send(Capability("smkx"));
  clearok(curscr, TRUE);
  Resize();
}

std::string CursesTerminal::ParkCursor() const {
  const std::string address = Capability("cup");
  if (address.empty() || notice_painted_) return "";
  const int row = shown_.row() - painted_first_row_;
  const int column = std::min(shown_.column(), Screen::kColumns) - 1;
  const char* sequence = tiparm(address.c_str(), row, column);
  return sequence != nullptr ? Padded(sequence) : "";
}

void CursesTerminal::Finish(const Screen& screen) {
  Show(screen);
  if (!alternate_screen_) {
    // Leaving the full screen puts the cursor on the bottom row; it goes back where it stood.
    const std::string park = ParkCursor();
    modes_.UndoAll();
    std::fwrite(park.data(), 1, park.size(), stdout);
    std::fflush(stdout);
    return;
  }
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
