#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/key.h"

namespace rollbook {

// One byte sequence a terminal sends for a key.
struct KeySequence {
  std::string_view bytes;
  Key key;
};

// Every variant of every key sequence the program knows, whatever terminal sent it: the
// terminal's own key table may lack some of them.
std::span<const KeySequence> KnownKeySequences();

// Turns the bytes a terminal sends into key presses. It knows nothing of time by itself: the
// caller tells it how long the input has been quiet, and a sequence left unfinished for
// kEscapeTimeout is given up (a lone Esc is the Esc key; a cut UTF-8 character is dropped).
// Typed UTF-8 characters become code page 437 bytes; those the code page lacks are dropped,
// and so are escape sequences of keys the program has no use for.
class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{35};

  // Bytes as they arrived.
  void Feed(std::string_view bytes) { pending_ += bytes; }
  // The next whole key, or nullopt while the bytes held do not make one yet. `quiet` is the
  // time since the last byte arrived.
  std::optional<Key> Next(std::chrono::milliseconds quiet);
  // Bytes are held that may be the start of a longer sequence: more may be on the way.
  bool waiting() const { return !pending_.empty(); }

 private:
  enum class Match { kKey, kIncomplete, kUnknown, kNone };
  struct Decoded {
    Match match = Match::kNone;
    std::size_t length = 0;
    std::optional<Key> key;
  };

  Decoded DecodeEscape() const;
  Decoded DecodeUtf8() const;
  static Key ControlKey(std::uint8_t byte);

  std::string pending_;
};

}  // namespace rollbook
