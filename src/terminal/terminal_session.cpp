#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "terminal/curses_terminal.h"
#include "terminal/plain_terminal.h"
#include "terminal/terminal_session.h"

namespace rollbook {

// Full screen when both standard input and output are the terminal; plain text otherwise,
// and also when the terminal's type is one ncurses does not know.
std::unique_ptr<TerminalSession> TerminalSession::Start() {
  std::setlocale(LC_ALL, "");
  const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  if (interactive) {
    if (auto terminal = CursesTerminal::Open()) return terminal;
    const char* type = std::getenv("TERM");
    std::fprintf(stderr, "rollbook: cannot drive terminal type \"%s\" full screen; plain text\n",
                 type != nullptr ? type : "");
  }
  return std::make_unique<PlainTerminal>(interactive);
}

}  // namespace rollbook
