/*
 * Chooses the session at run time, trying full screen first and falling back to plain text.
 */
#include "terminal/start_terminal_session.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "base/escaped_text.h"
#include "terminal/curses_terminal.h"
#include "terminal/plain_terminal.h"

namespace rollbook {

std::unique_ptr<TerminalSession> StartTerminalSession(EventLoop& loop) {
  // Must come before either terminal is made: PlainTerminal's LocaleCharset depends on the locale
  // already set.
  std::setlocale(LC_ALL, "");
  const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  if (interactive) {
    if (auto terminal = CursesTerminal::Open(loop)) return terminal;
    const char* type = std::getenv("TERM");
    std::fprintf(stderr, "rollbook: cannot drive terminal type \"%s\" full screen; plain text\n",
                 EscapedText(type != nullptr ? type : "").c_str());
  }
  // `interactive` is still true here if both ends are terminals but full screen failed.
  return std::make_unique<PlainTerminal>(interactive, loop);
}

}  // namespace rollbook
