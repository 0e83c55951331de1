/*
 * Translates between curses key codes and the program's Key values. One table serves both
 * directions: DefineKnownKeySequences goes from Key to code to teach curses the byte sequences,
 * and KeyFromCursesCode goes from code to Key when curses reports one. Plain characters take a
 * separate path through KeyFromCursesCharacter. Curses must be started before the sequences are
 * defined, as define_key works on the current screen.
 */
#include "terminal/curses_keys.h"

#include <curses.h>

#include <array>
#include <string>

#include "base/cp437.h"
#include "terminal/key_decoder.h"

namespace rollbook {

namespace {

struct CodeKey {
  int code;
  Key key;
};

constexpr Key Scan(std::uint8_t code) { return Key{KeyCode::kExtended, code}; }

const std::array kCodeKeys{
    CodeKey{KEY_HOME, Key::Named(KeyCode::kHome)},
    CodeKey{KEY_END, Key::Named(KeyCode::kEnd)},
    CodeKey{KEY_LEFT, Key::Named(KeyCode::kLeft)},
    CodeKey{KEY_RIGHT, Key::Named(KeyCode::kRight)},
    CodeKey{KEY_IC, Key::Named(KeyCode::kInsert)},
    CodeKey{KEY_DC, Key::Named(KeyCode::kDelete)},
    CodeKey{KEY_ENTER, Key::Named(KeyCode::kEnter)},
    CodeKey{KEY_BACKSPACE, Key::Named(KeyCode::kBackspace)},
    CodeKey{KEY_UP, Scan(72)},
    CodeKey{KEY_DOWN, Scan(80)},
    CodeKey{KEY_PPAGE, Scan(73)},
    CodeKey{KEY_NPAGE, Scan(81)},
    CodeKey{KEY_F(1), Scan(59)},
    CodeKey{KEY_F(2), Scan(60)},
    CodeKey{KEY_F(3), Scan(61)},
    CodeKey{KEY_F(4), Scan(62)},
    CodeKey{KEY_F(5), Scan(63)},
    CodeKey{KEY_F(6), Scan(64)},
    CodeKey{KEY_F(7), Scan(65)},
    CodeKey{KEY_F(8), Scan(66)},
    CodeKey{KEY_F(9), Scan(67)},
    CodeKey{KEY_F(10), Scan(68)},
};

std::optional<int> CursesCode(const Key& key) {
  for (const CodeKey& entry : kCodeKeys) {
    if (entry.key == key) return entry.code;
  }
  return std::nullopt;
}

}  // namespace

void DefineKnownKeySequences() {
  for (const KeySequence& sequence : KnownKeySequences()) {
    // A sequence whose key has no entry in the table is passed over.
    if (const auto code = CursesCode(sequence.key)) {
      define_key(std::string(sequence.bytes).c_str(), *code);
    }
  }
}

std::optional<Key> KeyFromCursesCode(int code) {
  for (const CodeKey& entry : kCodeKeys) {
    if (entry.code == code) return entry.key;
  }
  return std::nullopt;
}

std::optional<Key> KeyFromCursesCharacter(wchar_t character) {
  // Control characters with a key of their own are taken first; both 10 and 13 mean Enter, and
  // both 8 and 127 mean Backspace.
  switch (character) {
    case 0:
      return std::nullopt;
    case 3:
      return Key::Named(KeyCode::kBreak);
    case 8:
    case 127:
      return Key::Named(KeyCode::kBackspace);
    case 10:
    case 13:
      return Key::Named(KeyCode::kEnter);
    case 27:
      return Key::Named(KeyCode::kEscape);
    default:
      break;
  }
  // The remaining control characters keep their number, so 9 becomes Character(9).
  if (character > 0 && character < 0x20) {
    return Key::Character(static_cast<std::uint8_t>(character));
  }
  // Other characters need a CP437 byte: U+00E9 has 0x82 there, while one with no byte gives
  // nullopt.
  if (const auto byte = UnicodeToCp437(static_cast<char32_t>(character))) {
    return Key::Character(*byte);
  }
  return std::nullopt;
}

}  // namespace rollbook
