#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "event_loop/event_loop.h"
#include "terminal/fd_key_source.h"
#include "terminal/locale_charset.h"
#include "terminal/mode_stack.h"
#include "terminal/terminal_session.h"
#include "terminal/terminal_writer.h"

struct screen;  // ncurses' SCREEN

namespace rollbook {

// The full-screen terminal: the screen model painted cell by cell at the top left of the
// terminal through ncursesw, which sends only what changed. The terminal itself never wraps
// or scrolls anything. A terminal of 24 rows shows rows 1 to 24 of the model, or rows 2 to 25
// while the cursor stands on row 25; a smaller one shows a notice until it is made larger, and
// a key typed meanwhile only rings the bell. Keys are read as bytes and decoded by the same
// decoder as in plain mode, with the key strings of the terminal's description. Ctrl+Z (and
// SIGTSTP from outside) hands the terminal to the shell until the program is continued,
// wherever the program waits and between blocks of a print; a program continued after any
// stop gets its terminal modes back and paints the screen again once it is in the foreground.
// The terminal belongs to the foreground job: in the background the program writes nothing
// and changes no mode, and stops itself (SIGTTOU) until the shell brings it back.
// Every byte for the terminal goes through the session's own writer (TerminalWriter), and the
// terminal's modes are the session's own: curses is told of neither, so no curses code ever
// blocks on the terminal or changes its modes.
class CursesTerminal final : public TerminalSession,
                             public Display,
                             public KeySource,
                             public JobControl {
 public:
  // nullptr when this terminal cannot be driven full screen (an unknown terminal type, or one
  // without cursor addressing).
  static std::unique_ptr<CursesTerminal> Open(EventLoop& loop);
  ~CursesTerminal() override;

  Display& display() override { return *this; }
  KeySource& keys() override { return *this; }
  bool interactive() const override { return true; }
  // Paints the last screen, then leaves the full screen. A terminal with an alternate screen
  // then gets the model's rows down to the last one in use as text, so that the last message
  // stays on it; on one without, the screen stays as painted, the cursor where the program
  // left it.
  void Finish(const Screen& screen) override;

  void Show(const Screen& screen) override;
  KeyEvent Wait(std::chrono::milliseconds timeout) override;
  std::optional<int> PendingTermination() override { return keys_.PendingTermination(); }
  void CollectInput() override { keys_.CollectInput(); }

  void TakeJobSignals() override;

 private:
  explicit CursesTerminal(EventLoop& loop);
  bool Setup();
  // Raw mode as the program reads keys in it, the shell's flow control kept.
  void EnterRawMode();
  // Sets the terminal's modes when the program is in the foreground (false otherwise), taking
  // the change up again when a signal cuts it short.
  bool SetModes(const termios& modes);
  // Stops the program until it is in the foreground; false when a signal that ends the
  // program came first.
  bool AwaitForeground();
  // Output held up by XOFF (Ctrl+S) is let go, so that the sequences that put the terminal
  // back reach it.
  void ResumeOutput();
  // Sends a string of the terminal's description (its padding worked out) with what curses
  // painted.
  void Emit(const std::string& capability);
  // The modes of the program's run that the terminal itself holds (keypad transmit mode, Alt
  // as Esc), on or off.
  void KeyModes(bool on);
  void Paint(bool force);
  // Hands curses the cells of row `row` (from 0) that differ from `before`, every cell when
  // `before` is empty.
  void PaintRow(int row, std::string_view cells, std::string_view before);
  // The bell, once for each beep of the screen since the last.
  void RingBeeps();
  void PaintNotice();
  // Takes the terminal's new size and paints everything again.
  void Resize();
  void Repaint();
  bool TooSmall() const;
  // Stops the program as job control does, with the terminal as the shell had it; paints
  // everything again when the program is continued.
  void Suspend();
  // Once in the foreground, puts the program's terminal modes back and paints everything again.
  void Continued();
  // The sequence that puts the terminal's cursor where the program's stands.
  std::string ParkCursor() const;

  EventLoop& loop_;
  FdKeySource keys_;
  LocaleCharset charset_;
  TerminalWriter writer_;
  ModeStack modes_;
  termios shell_modes_{};
  // The terminal is of the xterm family: it is asked to send Alt as Esc and the key.
  bool xterm_ = false;
  // Mode 1036 as the terminal had it is saved on its stack and not yet put back.
  bool alt_saved_ = false;
  ::screen* curses_ = nullptr;
  Screen shown_;
  // The screen as last handed to curses.
  Screen painted_;
  std::optional<std::uint64_t> painted_version_;
  int painted_first_row_ = 0;
  // Where curses was last told the cursor stands, from 0.
  struct Cell {
    int row = -1;
    int column = -1;
    bool operator==(const Cell&) const = default;
  };
  Cell painted_cursor_;
  bool notice_painted_ = false;
  std::uint64_t beeps_rung_ = 0;
  bool alternate_screen_ = false;
  // The terminal is the shell's, as Suspend left it, until Continued takes it back.
  bool handed_back_ = false;
};

}  // namespace rollbook
