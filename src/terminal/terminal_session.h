#pragma once

#include "keys/key_source.h"
#include "screen/display.h"
#include "screen/screen.h"

namespace rollbook {

// The operator's terminal for the whole run of the program: a full-screen view of the screen
// model and its keyboard, or plain text and bytes where standard output or input is
// redirected. Every mode it changes is undone, once, when it is destroyed.
class TerminalSession {
 public:
  virtual ~TerminalSession() = default;

  virtual Display& display() = 0;
  virtual KeySource& keys() = 0;
  // Keyboard input and screen output are both the terminal.
  virtual bool interactive() const = 0;
  // Restores the terminal and leaves what the program showed last visible on it.
  virtual void Finish(const Screen& screen) = 0;
};

}  // namespace rollbook
