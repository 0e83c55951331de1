#pragma once

#include <memory>

#include "terminal/terminal_session.h"

namespace rollbook {

// Takes over standard input and output: full screen when both are the terminal; plain text
// otherwise, and also when the terminal's type is one ncurses does not know.
std::unique_ptr<TerminalSession> StartTerminalSession();

}  // namespace rollbook
