#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>

#include "base/cp437.h"

namespace rollbook {

namespace {

constexpr Key Named(KeyCode code) { return Key::Named(code); }
// An extended key with its PC scan code.
constexpr Key Scan(std::uint8_t code) { return Key{KeyCode::kExtended, code}; }

// ESC [ ... is what terminals send in normal cursor mode and for the editing keys; ESC O ...
// in application mode (after the keypad-transmit sequence); ESC [ 1 ~ and ESC [ 4 ~ are the
// Linux console, screen and tmux Home and End, ESC [ 7 ~ and ESC [ 8 ~ rxvt's.
constexpr std::array kSequences{
    KeySequence{"\x1b[H", Named(KeyCode::kHome)},
    KeySequence{"\x1bOH", Named(KeyCode::kHome)},
    KeySequence{"\x1b[1~", Named(KeyCode::kHome)},
    KeySequence{"\x1b[7~", Named(KeyCode::kHome)},
    KeySequence{"\x1b[F", Named(KeyCode::kEnd)},
    KeySequence{"\x1bOF", Named(KeyCode::kEnd)},
    KeySequence{"\x1b[4~", Named(KeyCode::kEnd)},
    KeySequence{"\x1b[8~", Named(KeyCode::kEnd)},
    KeySequence{"\x1b[D", Named(KeyCode::kLeft)},
    KeySequence{"\x1bOD", Named(KeyCode::kLeft)},
    KeySequence{"\x1b[C", Named(KeyCode::kRight)},
    KeySequence{"\x1bOC", Named(KeyCode::kRight)},
    KeySequence{"\x1b[2~", Named(KeyCode::kInsert)},
    KeySequence{"\x1b[3~", Named(KeyCode::kDelete)},
    KeySequence{"\x1bOM", Named(KeyCode::kEnter)},
    KeySequence{"\x1b[A", Scan(72)},
    KeySequence{"\x1bOA", Scan(72)},
    KeySequence{"\x1b[B", Scan(80)},
    KeySequence{"\x1bOB", Scan(80)},
    KeySequence{"\x1b[5~", Scan(73)},
    KeySequence{"\x1b[6~", Scan(81)},
    KeySequence{"\x1bOP", Scan(59)},
    KeySequence{"\x1bOQ", Scan(60)},
    KeySequence{"\x1bOR", Scan(61)},
    KeySequence{"\x1bOS", Scan(62)},
    KeySequence{"\x1b[11~", Scan(59)},
    KeySequence{"\x1b[12~", Scan(60)},
    KeySequence{"\x1b[13~", Scan(61)},
    KeySequence{"\x1b[14~", Scan(62)},
    KeySequence{"\x1b[15~", Scan(63)},
    KeySequence{"\x1b[17~", Scan(64)},
    KeySequence{"\x1b[18~", Scan(65)},
    KeySequence{"\x1b[19~", Scan(66)},
    KeySequence{"\x1b[20~", Scan(67)},
    KeySequence{"\x1b[21~", Scan(68)},
    KeySequence{"\x1b[[A", Scan(59)},
    KeySequence{"\x1b[[B", Scan(60)},
    KeySequence{"\x1b[[C", Scan(61)},
    KeySequence{"\x1b[[D", Scan(62)},
    KeySequence{"\x1b[[E", Scan(63)},
};

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

// The length of the UTF-8 character a lead byte starts; 0 for a byte no character starts with.
std::size_t Utf8Length(std::uint8_t lead) {
  if (InRange(lead, 0xC2, 0xDF)) return 2;
  if (InRange(lead, 0xE0, 0xEF)) return 3;
  if (InRange(lead, 0xF0, 0xF4)) return 4;
  return 0;
}

// Whether `byte` may stand at position `index` (1 or more) after `lead`; the narrower ranges
// of the second byte keep out overlong forms, surrogates and code points above U+10FFFF.
bool ValidContinuation(std::uint8_t lead, std::size_t index, std::uint8_t byte) {
  if (index == 1) {
    if (lead == 0xE0) return InRange(byte, 0xA0, 0xBF);
    if (lead == 0xED) return InRange(byte, 0x80, 0x9F);
    if (lead == 0xF0) return InRange(byte, 0x90, 0xBF);
    if (lead == 0xF4) return InRange(byte, 0x80, 0x8F);
  }
  return InRange(byte, 0x80, 0xBF);
}

}  // namespace

std::span<const KeySequence> KnownKeySequences() { return kSequences; }

std::optional<Key> KeyDecoder::Next(std::chrono::milliseconds quiet) {
  const bool give_up = quiet >= kEscapeTimeout;
  while (!pending_.empty()) {
    const auto first = static_cast<std::uint8_t>(pending_[0]);
    if (first != 0x1B && first < 0x80) {
      pending_.erase(0, 1);
      if (first == 0) continue;
      return ControlKey(first);
    }
    const Decoded decoded = first == 0x1B ? DecodeEscape() : DecodeUtf8();
    switch (decoded.match) {
      case Match::kKey:
        pending_.erase(0, decoded.length);
        if (decoded.key) return decoded.key;
        break;
      case Match::kUnknown:
        pending_.erase(0, decoded.length);
        break;
      case Match::kIncomplete:
        if (!give_up) return std::nullopt;
        if (first == 0x1B) {
          pending_.erase(0, 1);
          return Key::Named(KeyCode::kEscape);
        }
        pending_.erase(0, decoded.length);
        break;
      case Match::kNone:
        // Esc followed by a byte that starts no sequence: Esc was pressed, then that key.
        pending_.erase(0, 1);
        return Key::Named(KeyCode::kEscape);
    }
  }
  return std::nullopt;
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape() const {
  const std::string_view bytes = pending_;
  if (bytes.size() == 1) return {Match::kIncomplete, 1, {}};
  if (bytes[1] != '[' && bytes[1] != 'O') return {Match::kNone, 1, {}};
  for (const KeySequence& sequence : kSequences) {
    if (bytes.starts_with(sequence.bytes)) {
      return {Match::kKey, sequence.bytes.size(), sequence.key};
    }
  }
  for (const KeySequence& sequence : kSequences) {
    if (sequence.bytes.starts_with(bytes)) return {Match::kIncomplete, bytes.size(), {}};
  }
  if (bytes[1] == 'O') return {Match::kUnknown, 3, {}};
  // Any other control sequence: parameters, intermediates, one final byte.
  std::size_t end = 2;
  while (end < bytes.size() && InRange(static_cast<std::uint8_t>(bytes[end]), 0x30, 0x3F)) ++end;
  while (end < bytes.size() && InRange(static_cast<std::uint8_t>(bytes[end]), 0x20, 0x2F)) ++end;
  if (end == bytes.size()) return {Match::kIncomplete, bytes.size(), {}};
  if (InRange(static_cast<std::uint8_t>(bytes[end]), 0x40, 0x7E)) {
    return {Match::kUnknown, end + 1, {}};
  }
  return {Match::kNone, 1, {}};
}

KeyDecoder::Decoded KeyDecoder::DecodeUtf8() const {
  const auto lead = static_cast<std::uint8_t>(pending_[0]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0) return {Match::kUnknown, 1, {}};
  const std::size_t present = std::min(length, pending_.size());
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t index = 1; index < present; ++index) {
    const auto byte = static_cast<std::uint8_t>(pending_[index]);
    if (!ValidContinuation(lead, index, byte)) return {Match::kUnknown, 1, {}};
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  if (present < length) return {Match::kIncomplete, present, {}};
  std::optional<Key> key;
  if (const auto byte = UnicodeToCp437(code_point)) key = Key::Character(*byte);
  return {Match::kKey, length, key};
}

Key KeyDecoder::ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x03:
      return Key::Named(KeyCode::kBreak);
    case 0x08:
    case 0x7F:
      return Key::Named(KeyCode::kBackspace);
    case 0x0A:
    case 0x0D:
      return Key::Named(KeyCode::kEnter);
    default:
      return Key::Character(byte);
  }
}

}  // namespace rollbook
