#pragma once

#include <optional>

namespace rollbook::bench {

// The CPU time, in microseconds per key, of typing `keys` keys at a prompt of the real
// full-screen terminal: a child process on a pseudo-terminal runs the program's terminal
// session and console, so each key is edited, painted through curses and written to the
// terminal. nullopt when no pseudo-terminal could be had or the child failed.
std::optional<double> CursesEchoMicroseconds(int keys);

}  // namespace rollbook::bench
