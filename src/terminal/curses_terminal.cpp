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
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "base/deadline.h"

// What goes to the terminal, besides what ncurses sends for painting: its start-up and end
// sequences (alternate screen, keypad transmit mode `smkx`/`rmkx`, and on the xterm family
// Alt sent as Esc and the key: mode 1036 saved with ESC [ ? 1036 s, set with ESC [ ? 1036 h,
// and put back as it was with ESC [ ? 1036 r), the bell, and after the end either the
// rows of the last screen as plain text lines (a terminal with an alternate screen) or a cursor
// address. Every string of the terminal's description goes through tputs, which turns its
// padding ("$<5>") into the delay it asks for instead of text, and then to the session's own
// writer; ncurses writes its painting into the writer's file, sent after every refresh.

namespace rollbook {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr int kMinimumRows = Screen::kRows - 1;
// A terminal taken by another job is looked at again this much later when the program could
// not stop itself (a process group without a shell to continue it).
constexpr milliseconds kForegroundRetry{100};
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

// The xterm family sends Alt with a key as an 8-bit Meta byte unless asked for Esc and the key.
bool XtermFamily() {
  const char* type = std::getenv("TERM");
  return type != nullptr && std::string_view(type).starts_with("xterm");
}

// The mode as it was is saved first and put back at the end; terminals that know no such
// stack ignore both.
constexpr std::string_view kAltSave = "\x1b[?1036s";
constexpr std::string_view kAltAsEscape = "\x1b[?1036h";
constexpr std::string_view kAltAsBefore = "\x1b[?1036r";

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

std::unique_ptr<CursesTerminal> CursesTerminal::Open(EventLoop& loop) {
  std::unique_ptr<CursesTerminal> terminal(new CursesTerminal(loop));
  if (!terminal->Setup()) return nullptr;
  return terminal;
}

CursesTerminal::CursesTerminal(EventLoop& loop)
    : loop_(loop), keys_(STDIN_FILENO, loop), writer_(STDOUT_FILENO, loop) {}

CursesTerminal::~CursesTerminal() {
  ResumeOutput();
  modes_.UndoAll();
}

// Each step's undo is registered before the step, so that a set-up that fails half way (for
// lack of memory too) undoes exactly what it did.
bool CursesTerminal::Setup() {
  if (tcgetattr(STDOUT_FILENO, &shell_modes_) != 0) return false;
  if (writer_.curses_output() == nullptr) return false;
  // Stops are the program's own before curses starts, so that curses installs no handler.
  loop_.signals().HandleStops();
  modes_.Push([this] { loop_.SetJobControl(nullptr); });
  loop_.SetJobControl(this);
  keys_.StopOnCtrlZ();
  modes_.Push([this] {
    if (curses_ == nullptr) return;
    endwin();
    writer_.Send();
    delscreen(curses_);
    curses_ = nullptr;
  });
  errno = 0;
  curses_ = newterm(nullptr, writer_.curses_output(), stdin);
  if (curses_ == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }
  if (Capability("cup").empty()) return false;
  nonl();
  noecho();
  intrflush(stdscr, FALSE);
  // Keys are read from standard input by the program itself: curses must neither read them
  // nor hold back a repaint while some are waiting.
  typeahead(-1);
  xterm_ = XtermFamily();
  alternate_screen_ = !Capability("smcup").empty();
  modes_.Push([] { DisarmCrashRestore(); });
  ArmCrashRestore(STDOUT_FILENO, shell_modes_,
                  Padded(Capability("sgr0")) + Padded(Capability("cnorm")) +
                      Padded(Capability("rmkx")) + std::string(xterm_ ? kAltAsBefore : "") +
                      Padded(Capability("rmcup")));
  modes_.Push([this] {
    if (!handed_back_) SetModes(shell_modes_);
  });
  EnterRawMode();
  keys_.SetTerminalKeys(DescribedKeys());
  modes_.Push([this] {
    if (!handed_back_) KeyModes(false);
  });
  // On the terminal before the first key is read.
  KeyModes(true);
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  keys_.StartReading();
  return true;
}

// Raw mode switches XON/XOFF flow control off; a serial line may need it, so it stays as the
// operator had it. Output is sent as it is, so that a line feed moves only down, as curses
// counts on.
void CursesTerminal::EnterRawMode() {
  termios modes = shell_modes_;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  SetModes(modes);
}

// TCSANOW: a terminal that reads nothing must not hold the change up.
bool CursesTerminal::SetModes(const termios& modes) {
  while (writer_.foreground()) {
    if (tcsetattr(STDOUT_FILENO, TCSANOW, &modes) == 0) return true;
    if (errno != EINTR) return false;
  }
  return false;
}

bool CursesTerminal::AwaitForeground() {
  while (!writer_.foreground()) {
    if (loop_.Termination()) return false;
    loop_.signals().StopAsByDefault(SIGTTOU);
    // Not stopped (SIGTTOU ignored, or no shell that could continue the program): looked at
    // again a moment later.
    if (!writer_.foreground()) loop_.Wait({}, Deadline::FromNow(kForegroundRetry));
  }
  return true;
}

// Linux lets TCOON undo only its own TCOOFF, not the stop of a typed Ctrl+S: the output is
// stopped by the program first, so that TCOON restarts it.
void CursesTerminal::ResumeOutput() {
  if (!writer_.foreground()) return;
  tcflow(STDOUT_FILENO, TCOOFF);
  tcflow(STDOUT_FILENO, TCOON);
}

void CursesTerminal::TakeJobSignals() {
  if (writer_.writing()) return;
  SignalPolicy& signals = loop_.signals();
  if (signals.Take(SIGTSTP)) Suspend();
  // The program went on, or painted while the terminal was another job's.
  if (signals.Take(SIGCONT) || writer_.dropped()) Continued();
  if (signals.Take(SIGWINCH)) Resize();
}

void CursesTerminal::Emit(const std::string& capability) { writer_.Send(Padded(capability)); }

void CursesTerminal::KeyModes(bool on) {
  std::string bytes = Padded(Capability(on ? "smkx" : "rmkx"));
  if (xterm_ && on) {
    // After a stop from outside the mode is still saved: it is only set again.
    if (!alt_saved_) bytes += kAltSave;
    bytes += kAltAsEscape;
    alt_saved_ = true;
  } else if (xterm_ && alt_saved_) {
    bytes += kAltAsBefore;
    alt_saved_ = false;
  }
  writer_.Send(bytes);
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
    writer_.Send();
    return;
  }
  if (notice_painted_) {
    erase();
    notice_painted_ = false;
    force = true;
  }
  const int first_row = (LINES < Screen::kRows && shown_.row() == Screen::kRows) ? 2 : 1;
  // Column 81 (a full row) shows the cursor on the last column.
  const Cell cursor{shown_.row() - first_row, std::min(shown_.column(), Screen::kColumns) - 1};
  const bool changed =
      force || painted_version_ != shown_.version() || painted_first_row_ != first_row;
  // A wait that shows the screen again unchanged sends nothing.
  if (!changed && cursor == painted_cursor_) {
    RingBeeps();
    return;
  }
  if (changed) {
    const bool every_row = force || !painted_version_ || painted_first_row_ != first_row;
    const int rows = std::min(LINES, Screen::kRows);
    for (int row = 0; row < rows; ++row) {
      PaintRow(row, shown_.Row(first_row + row),
               every_row ? std::string_view() : painted_.Row(first_row + row));
    }
    painted_ = shown_;
    painted_version_ = shown_.version();
    painted_first_row_ = first_row;
  }
  move(cursor.row, cursor.column);
  painted_cursor_ = cursor;
  refresh();
  writer_.Send();
  RingBeeps();
}

void CursesTerminal::PaintRow(int row, std::string_view cells, std::string_view before) {
  // A typed key changes one cell: only the changed cells are converted and handed to curses,
  // so that curses compares no more than those with what the terminal shows.
  std::size_t first = 0;
  std::size_t end = cells.size();
  if (before.size() == cells.size()) {
    if (cells == before) return;
    while (first < end && cells[first] == before[first]) ++first;
    while (end > first && cells[end - 1] == before[end - 1]) --end;
    if (first == end) return;
  }
  std::array<cchar_t, Screen::kColumns> line{};
  for (std::size_t column = first; column < end; ++column) {
    const wchar_t glyph[2] = {charset_.Glyph(static_cast<std::uint8_t>(cells[column])), 0};
    setcchar(&line[column - first], glyph, A_NORMAL, 0, nullptr);
  }
  mvadd_wchnstr(row, static_cast<int>(first), line.data(), static_cast<int>(end - first));
}

void CursesTerminal::RingBeeps() {
  if (shown_.beeps() == beeps_rung_) return;
  beeps_rung_ = shown_.beeps();
  Emit(Capability("bel"));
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
    if (!TooSmall()) return *key;
    // Keys typed at a screen the operator cannot see are not acted on.
    Emit(Capability("bel"));
  }
}

void CursesTerminal::Suspend() {
  if (loop_.signals().stops_ignored()) return;
  // Stops recorded until now are this one; Ctrl+Z typed again meanwhile among them.
  loop_.ReadInputNow();
  loop_.signals().Take(SIGTSTP);
  if (!handed_back_) {
    ResumeOutput();
    KeyModes(false);
    endwin();
    writer_.Send();
    SetModes(shell_modes_);
    handed_back_ = true;
  }
  loop_.signals().StopAsByDefault();
  Continued();
}

// Stopped by Ctrl+Z or from outside (kill -STOP), the program left the terminal to the shell,
// which set its own modes and wrote on it; its size may have changed meanwhile. Continued in
// the background, it waits to be brought to the foreground first.
void CursesTerminal::Continued() {
  if (!AwaitForeground()) return;
  loop_.signals().Take(SIGCONT);
  writer_.ClearDropped();
  handed_back_ = false;
  EnterRawMode();
  KeyModes(true);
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
  ResumeOutput();
  Show(screen);
  if (!alternate_screen_) {
    // Leaving the full screen puts the cursor on the bottom row; it goes back where it stood.
    const std::string park = ParkCursor();
    modes_.UndoAll();
    writer_.Send(park);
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
    writer_.Send(charset_.Encode(screen.RowText(row)) + '\n');
  }
}

}  // namespace rollbook
