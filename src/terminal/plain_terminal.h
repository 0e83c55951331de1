#pragma once

#include <memory>
#include <string>

#include "event_loop/event_loop.h"
#include "terminal/fd_key_source.h"
#include "terminal/locale_charset.h"
#include "terminal/terminal_session.h"

namespace rollbook {

// The terminal where standard output or input is redirected, or where the terminal cannot be
// driven full screen: the screen is written as plain text, one line for every row the program
// finishes, and keys are read as bytes from standard input. The terminal's own modes stay as
// they were, so a terminal (or the editor around it) echoes and edits the typed line itself.
// On a terminal, the row the program is writing is shown before every wait, so that a prompt
// stands there before the operator types.
class PlainTerminal final : public TerminalSession,
                            public Display,
                            public KeySource,
                            public RowObserver {
 public:
  // `interactive`: both standard input and output are terminals.
  PlainTerminal(bool interactive, EventLoop& loop);

  Display& display() override { return *this; }
  KeySource& keys() override { return *this; }
  bool interactive() const override { return interactive_; }
  void Finish(const Screen& screen) override;

  void Show(const Screen& screen) override;
  RowObserver* row_observer() override { return this; }
  void RowDone(std::string_view cp437_row) override;

  KeyEvent Wait(std::chrono::milliseconds timeout) override;
  std::optional<int> PendingTermination() override { return keys_.PendingTermination(); }

 private:
  void Write(std::string_view text);

  bool interactive_;
  bool output_is_terminal_;
  // Standard input and output are one terminal that echoes what is typed.
  bool terminal_echoes_;
  EventLoop& loop_;
  LocaleCharset charset_;
  FdKeySource keys_;
  // The part of the cursor's row already written, without a line end.
  std::string row_written_;
  // The terminal has echoed a typed line after it, line end included.
  bool line_echoed_ = false;
};

}  // namespace rollbook
