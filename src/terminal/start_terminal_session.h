#pragma once

#include <memory>

#include "event_loop/event_loop.h"
#include "terminal/terminal_session.h"

namespace rollbook {

// Takes over standard input and output: full screen when both are the terminal; plain text
// otherwise, and also when the terminal's type is one ncurses does not know. Every wait of the
// session is `loop`'s.
std::unique_ptr<TerminalSession> StartTerminalSession(EventLoop& loop);

}  // namespace rollbook
