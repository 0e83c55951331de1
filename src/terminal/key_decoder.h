#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/key.h"

namespace rollbook {

// A key that sends a byte sequence, and the extended scan codes it gives alone and with Shift,
// Ctrl or Alt held, as on the PC keyboard. A modified code of 0 means the plain key's (Shift
// with a cursor key).
struct SequenceKey {
  Key plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

// One byte sequence a terminal sends for a key, modifiers included.
struct KeySequence {
  std::string_view bytes;
  Key key;
};

// The sequences that do not follow the common pattern of the control sequences (the Linux
// console's F1 to F5 and shifted function keys, the keypad's Enter).
std::span<const KeySequence> IrregularKeySequences();

// Turns the bytes a terminal sends into key presses. It knows nothing of time by itself: the
// caller tells it how long the input has been quiet, and a sequence left unfinished for
// kEscapeTimeout is given up (a lone Esc is the Esc key, Esc and one character the Alt key
// with it, a longer cut sequence one key with no known code; a cut UTF-8 character is dropped).
// Every complete escape sequence is one key press: a sequence the program has no name for is
// an extended key with scan code 0, never an Esc followed by text. Typed UTF-8 characters
// become code page 437 bytes; those the code page lacks are dropped.
class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{35};
  // The scan code of an extended key the program has no name for.
  static constexpr std::uint8_t kUnknownScanCode = 0;

  // Bytes as they arrived.
  void Feed(std::string_view bytes) { pending_ += bytes; }
  // The next whole key, or nullopt while the bytes held do not make one yet. `quiet` is the
  // time since the last byte arrived.
  std::optional<Key> Next(std::chrono::milliseconds quiet);
  // Bytes are held that may be the start of a longer sequence: more may be on the way.
  bool waiting() const { return !pending_.empty(); }

 private:
  enum class Match { kKey, kIncomplete, kDropped, kEscapeAlone };
  struct Decoded {
    Match match = Match::kDropped;
    std::size_t length = 0;
    std::optional<Key> key;
  };

  Decoded DecodeEscape() const;
  Decoded DecodeUtf8() const;
  std::optional<Key> GiveUp();

  std::string pending_;
};

}  // namespace rollbook
