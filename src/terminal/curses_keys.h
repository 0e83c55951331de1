#pragma once

#include <optional>

#include "console/key.h"

namespace rollbook {

// Teaches ncurses every known variant of every key sequence, beyond what the
// terminal's description lists. Needs a current curses screen.
void DefineKnownKeySequences();

// The key a curses key code stands for; nullopt for keys the program has no use for.
std::optional<Key> KeyFromCursesCode(int code);

// The key a character read by curses stands for (its code page 437 byte for a printable
// one); nullopt for a character the code page lacks.
std::optional<Key> KeyFromCursesCharacter(wchar_t character);

}  // namespace rollbook
