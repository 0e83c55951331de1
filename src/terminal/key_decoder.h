#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key.h"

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

// A key as the terminal's own description names its bytes (its terminfo entry).
struct TerminalKey {
  std::string bytes;
  Key key;
};

// Turns the bytes a terminal sends into key presses. Each byte comes with the moment it
// arrived, and a sequence is cut where the input paused for kEscapeTimeout: a sequence left
// unfinished is given up then (a lone Esc is the Esc key, Esc and one character the Alt key
// with it, a longer cut sequence one key with no known code, a cut character a kForeign key).
// Every complete escape sequence is one key press: a sequence the program has no name for is
// an extended key with scan code 0, never an Esc followed by text; Esc before a whole sequence
// is Alt with that key. Carriage return with a line feed right after it is one Enter. Typed
// characters are read in the locale's multibyte character set (LC_CTYPE) and become code page
// 437 bytes; one the code page lacks, and a byte that is no character of the locale's set,
// is a kForeign key.
class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{35};
  // The scan code of an extended key the program has no name for.
  static constexpr std::uint8_t kUnknownScanCode = 0;
  // A sequence still unfinished at this length is one key with no known code; the bytes after
  // it are keys of their own.
  static constexpr std::size_t kLongestSequence = 64;

  // The keys the terminal's description names, before the common forms. A single control
  // byte named there (DEL as Delete) has that meaning.
  void SetTerminalKeys(std::vector<TerminalKey> keys);

  // Bytes as they arrived, at `at` on the steady time line.
  void Feed(std::string_view bytes, std::chrono::milliseconds at = {});
  // The next whole key at `now`, or nullopt while the bytes held do not make one yet.
  std::optional<Key> Next(std::chrono::milliseconds now);
  // Bytes are held that may be the start of a longer sequence: more may be on the way.
  bool waiting() const { return head_ < pending_.size(); }
  // How many bytes are held, not yet made keys.
  std::size_t held() const { return pending_.size() - head_; }
  // When the bytes held are given up if nothing more comes; only while waiting().
  std::chrono::milliseconds GiveUpAt() const { return times_.back() + kEscapeTimeout; }

 private:
  enum class Match { kKey, kIncomplete, kDropped, kEscapeAlone };
  struct Decoded {
    Match match = Match::kDropped;
    std::size_t length = 0;
    std::optional<Key> key;
  };

  // The bytes held up to the first pause in the input.
  std::string_view Burst() const;
  Decoded Decode(std::string_view bytes, bool alt_prefix_allowed) const;
  Decoded DecodeEscape(std::string_view bytes, bool alt_prefix_allowed) const;
  Decoded DecodeTerminalKey(std::string_view bytes) const;
  static Decoded DecodeCharacter(std::string_view bytes);
  std::optional<Key> GiveUp(std::size_t length);
  void Consume(std::size_t length);

  std::vector<TerminalKey> terminal_keys_;
  std::string pending_;
  std::vector<std::chrono::milliseconds> times_;
  std::size_t head_ = 0;
  // When the last Enter came as a carriage return: a line feed right after it is part of it.
  std::optional<std::chrono::milliseconds> carriage_return_at_;
};

}  // namespace rollbook
