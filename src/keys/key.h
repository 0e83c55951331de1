#pragma once

#include <cstdint>

namespace rollbook {

// One key press as the program sees it, whatever bytes the terminal sent for it.
enum class KeyCode : std::uint8_t {
  kCharacter,  // a character key; `byte` holds its code page 437 byte
  kForeign,    // a character key whose character code page 437 lacks
  kEnter,
  kBackspace,
  kDelete,
  kInsert,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kEscape,
  kBreak,     // Ctrl+C or Ctrl+Break
  kExtended,  // any other function or cursor key; `byte` holds its scan code
};

struct Key {
  KeyCode code = KeyCode::kCharacter;
  std::uint8_t byte = 0;

  static constexpr Key Character(std::uint8_t byte) { return Key{KeyCode::kCharacter, byte}; }
  static constexpr Key Named(KeyCode code) { return Key{code, 0}; }
  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace rollbook
