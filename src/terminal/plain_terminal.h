#pragma once

#include <memory>
#include <optional>

#include "terminal/fd_key_source.h"
#include "terminal/locale_charset.h"
#include "terminal/mode_stack.h"
#include "terminal/signals.h"
#include "terminal/terminal_session.h"

namespace rollbook {

// The terminal where standard output or input is redirected: the screen is written as plain
// text, one line for every row the program finishes, and keys are read as bytes from standard
// input. When standard input is a terminal it is put in raw mode for the run.
class PlainTerminal final : public TerminalSession, public Display, public RowObserver {
 public:
  // `interactive`: both standard input and output are terminals (a full-screen view could not
  // be had).
  explicit PlainTerminal(bool interactive);
  ~PlainTerminal() override;

  Display& display() override { return *this; }
  KeySource& keys() override { return keys_; }
  bool interactive() const override { return interactive_; }
  void Finish(const Screen& screen) override;

  void Show(const Screen&) override {}
  RowObserver* row_observer() override { return this; }
  void RowDone(std::string_view cp437_row) override;

 private:
  void MakeInputRaw();

  bool interactive_;
  SignalWatch signals_;
  LocaleCharset charset_;
  FdKeySource keys_;
  std::optional<CrashGuard> crash_guard_;
  ModeStack modes_;
};

}  // namespace rollbook
