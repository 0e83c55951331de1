#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/cp437.h"

// The sequences decoded: CSI (ESC [) and SS3 (ESC O) followed by a final letter for the cursor
// keys, Home, End and F1 to F4; CSI n ~ for the editing keys and the function keys; both with
// an xterm modifier parameter (CSI 1;5D is Ctrl+Left, CSI 15;2~ Shift+F5, SS3 5P Ctrl+F1);
// ESC and one character for Alt with that character; and the few irregular forms listed below.

namespace rollbook {

namespace {

constexpr Key Named(KeyCode code) { return Key::Named(code); }
// An extended key with its PC scan code.
constexpr Key Scan(std::uint8_t code) { return Key{KeyCode::kExtended, code}; }
constexpr Key kUnknown = Scan(KeyDecoder::kUnknownScanCode);

constexpr std::uint8_t kEsc = 0x1B;

// F1 to F10: 59 to 68 alone, 84 to 93 with Shift, 94 to 103 with Ctrl, 104 to 113 with Alt.
constexpr SequenceKey FunctionKey(int number) {
  const auto offset = static_cast<std::uint8_t>(number - 1);
  return {Scan(static_cast<std::uint8_t>(59 + offset)), static_cast<std::uint8_t>(84 + offset),
          static_cast<std::uint8_t>(94 + offset), static_cast<std::uint8_t>(104 + offset)};
}
constexpr SequenceKey kF11{Scan(133), 135, 137, 139};
constexpr SequenceKey kF12{Scan(134), 136, 138, 140};
constexpr SequenceKey kHome{Named(KeyCode::kHome), 0, 119, 151};
constexpr SequenceKey kUp{Scan(72), 0, 141, 152};
constexpr SequenceKey kPageUp{Scan(73), 0, 132, 153};
constexpr SequenceKey kLeft{Named(KeyCode::kLeft), 0, 115, 155};
constexpr SequenceKey kRight{Named(KeyCode::kRight), 0, 116, 157};
constexpr SequenceKey kEnd{Named(KeyCode::kEnd), 0, 117, 159};
constexpr SequenceKey kDown{Scan(80), 0, 145, 160};
constexpr SequenceKey kPageDown{Scan(81), 0, 118, 161};
constexpr SequenceKey kInsert{Named(KeyCode::kInsert), 0, 146, 162};
constexpr SequenceKey kDelete{Named(KeyCode::kDelete), 0, 147, 163};

// CSI or SS3, an optional modifier, and this final byte.
struct FinalKey {
  char final;
  SequenceKey key;
};
constexpr std::array kByFinal{
    FinalKey{'A', kUp},
    FinalKey{'B', kDown},
    FinalKey{'C', kRight},
    FinalKey{'D', kLeft},
    FinalKey{'H', kHome},
    FinalKey{'F', kEnd},
    FinalKey{'P', FunctionKey(1)},
    FinalKey{'Q', FunctionKey(2)},
    FinalKey{'R', FunctionKey(3)},
    FinalKey{'S', FunctionKey(4)},
};

// CSI n ~ with an optional modifier. 1 and 4 are the Home and End of the Linux console, screen
// and tmux, 7 and 8 rxvt's.
struct NumberKey {
  int number;
  SequenceKey key;
};
constexpr std::array kByNumber{
    NumberKey{1, kHome},           NumberKey{2, kInsert},
    NumberKey{3, kDelete},         NumberKey{4, kEnd},
    NumberKey{5, kPageUp},         NumberKey{6, kPageDown},
    NumberKey{7, kHome},           NumberKey{8, kEnd},
    NumberKey{11, FunctionKey(1)}, NumberKey{12, FunctionKey(2)},
    NumberKey{13, FunctionKey(3)}, NumberKey{14, FunctionKey(4)},
    NumberKey{15, FunctionKey(5)}, NumberKey{17, FunctionKey(6)},
    NumberKey{18, FunctionKey(7)}, NumberKey{19, FunctionKey(8)},
    NumberKey{20, FunctionKey(9)}, NumberKey{21, FunctionKey(10)},
    NumberKey{23, kF11},           NumberKey{24, kF12},
};

// The Linux console's F1 to F5 and Shift+F3 to F10 (its Shift+F1 and F2 send F11 and F12),
// the keypad's Enter in application mode, and Shift+Tab.
constexpr std::array kIrregular{
    KeySequence{"\x1b[[A", Scan(59)},  KeySequence{"\x1b[[B", Scan(60)},
    KeySequence{"\x1b[[C", Scan(61)},  KeySequence{"\x1b[[D", Scan(62)},
    KeySequence{"\x1b[[E", Scan(63)},  KeySequence{"\x1b[25~", Scan(86)},
    KeySequence{"\x1b[26~", Scan(87)}, KeySequence{"\x1b[28~", Scan(88)},
    KeySequence{"\x1b[29~", Scan(89)}, KeySequence{"\x1b[31~", Scan(90)},
    KeySequence{"\x1b[32~", Scan(91)}, KeySequence{"\x1b[33~", Scan(92)},
    KeySequence{"\x1b[34~", Scan(93)}, KeySequence{"\x1bOM", Named(KeyCode::kEnter)},
    KeySequence{"\x1b[Z", Scan(15)},
};

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

// The key with the modifiers of an xterm modifier parameter: 1 plus 1 for Shift, 2 for Alt,
// 4 for Ctrl and 8 for Meta (taken as Alt). Alt wins over Ctrl, Ctrl over Shift.
Key WithModifiers(const SequenceKey& key, int modifier) {
  const int held = modifier - 1;
  std::uint8_t code = 0;
  if ((held & (2 | 8)) != 0)
    code = key.alt;
  else if ((held & 4) != 0)
    code = key.ctrl;
  else if ((held & 1) != 0)
    code = key.shift;
  return code == 0 ? key.plain : Scan(code);
}

// Alt with a character key: the letters by keyboard row (Q to P 16 to 25, A to L 30 to 38,
// Z to M 44 to 50), the digits 1 to 9 and 0 120 to 129, minus 130, equals 131.
Key AltKey(char character) {
  constexpr std::array<std::string_view, 3> kRows{"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::array<std::uint8_t, 3> kRowStarts{16, 30, 44};
  constexpr std::string_view kDigitRow = "1234567890-=";
  const char lower = InRange(static_cast<std::uint8_t>(character), 'A', 'Z')
                         ? static_cast<char>(character - 'A' + 'a')
                         : character;
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    if (const auto at = kRows[row].find(lower); at != std::string_view::npos) {
      return Scan(static_cast<std::uint8_t>(kRowStarts[row] + at));
    }
  }
  if (const auto at = kDigitRow.find(character); at != std::string_view::npos) {
    return Scan(static_cast<std::uint8_t>(120 + at));
  }
  return kUnknown;
}

// The numbers of a parameter text such as "15;5"; nullopt for any other text (a private
// parameter, a missing number).
std::optional<std::vector<int>> Numbers(std::string_view text) {
  std::vector<int> numbers{0};
  bool digits = false;
  for (const char c : text) {
    if (c == ';') {
      if (!digits) return std::nullopt;
      numbers.push_back(0);
      digits = false;
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 1000);
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) numbers.clear();
  return numbers;
}

const SequenceKey* ByFinal(char final) {
  for (const FinalKey& entry : kByFinal) {
    if (entry.final == final) return &entry.key;
  }
  return nullptr;
}

const SequenceKey* ByNumber(int number) {
  for (const NumberKey& entry : kByNumber) {
    if (entry.number == number) return &entry.key;
  }
  return nullptr;
}

// The key of a complete CSI sequence: its parameters and its final byte.
Key CsiKey(std::string_view parameters, char final) {
  const auto numbers = Numbers(parameters);
  if (!numbers || numbers->size() > 2) return kUnknown;
  const int modifier = numbers->size() == 2 ? (*numbers)[1] : 1;
  const SequenceKey* key = nullptr;
  if (final == '~') {
    if (!numbers->empty()) key = ByNumber(numbers->front());
  } else if (numbers->empty() || numbers->front() == 1) {
    key = ByFinal(final);
  }
  return key ? WithModifiers(*key, modifier) : kUnknown;
}

// The key of a complete SS3 sequence; older terminals put the modifier before the final byte.
Key Ss3Key(std::string_view parameters, char final) {
  const auto numbers = Numbers(parameters);
  if (!numbers || numbers->size() > 1) return kUnknown;
  const SequenceKey* key = ByFinal(final);
  return key ? WithModifiers(*key, numbers->empty() ? 1 : numbers->front()) : kUnknown;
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

// A key that sends one byte below 0x80 other than Esc. Ctrl+@ (NUL) is the PC's extended 3.
Key ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return Scan(3);
    case 0x03:
      return Named(KeyCode::kBreak);
    case 0x08:
    case 0x7F:
      return Named(KeyCode::kBackspace);
    case 0x0A:
    case 0x0D:
      return Named(KeyCode::kEnter);
    default:
      return Key::Character(byte);
  }
}

}  // namespace

std::span<const KeySequence> IrregularKeySequences() { return kIrregular; }

std::optional<Key> KeyDecoder::Next(std::chrono::milliseconds quiet) {
  const bool give_up = quiet >= kEscapeTimeout;
  while (!pending_.empty()) {
    const auto first = static_cast<std::uint8_t>(pending_[0]);
    if (first != kEsc && first < 0x80) {
      pending_.erase(0, 1);
      return ControlKey(first);
    }
    const Decoded decoded = first == kEsc ? DecodeEscape() : DecodeUtf8();
    switch (decoded.match) {
      case Match::kKey:
        pending_.erase(0, decoded.length);
        if (decoded.key) return decoded.key;
        break;
      case Match::kDropped:
        pending_.erase(0, decoded.length);
        break;
      case Match::kIncomplete:
        if (!give_up) return std::nullopt;
        if (const auto key = GiveUp()) return key;
        break;
      case Match::kEscapeAlone:
        pending_.erase(0, 1);
        return Named(KeyCode::kEscape);
    }
  }
  return std::nullopt;
}

// What the bytes held make when nothing more has come: Esc alone, Esc and one character (the
// Alt key with it), a cut control sequence (one unknown key), or a cut UTF-8 character (none).
std::optional<Key> KeyDecoder::GiveUp() {
  if (static_cast<std::uint8_t>(pending_[0]) != kEsc) {
    pending_.clear();
    return std::nullopt;
  }
  Key key = kUnknown;
  if (pending_.size() == 1) key = Named(KeyCode::kEscape);
  if (pending_.size() == 2) key = AltKey(pending_[1]);
  pending_.clear();
  return key;
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape() const {
  const std::string_view bytes = pending_;
  if (bytes.size() == 1) return {Match::kIncomplete, 1, {}};
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second != '[' && second != 'O') {
    if (InRange(second, 0x20, 0x7E)) return {Match::kKey, 2, AltKey(bytes[1])};
    // Alt with a character beyond ASCII: a key with no known code.
    if (const std::size_t length = Utf8Length(second); length != 0) {
      if (bytes.size() < 1 + length) return {Match::kIncomplete, bytes.size(), {}};
      return {Match::kKey, 1 + length, kUnknown};
    }
    // Esc followed by a control byte or another Esc: Esc was pressed, then that key.
    return {Match::kEscapeAlone, 1, {}};
  }
  for (const KeySequence& sequence : kIrregular) {
    if (bytes.starts_with(sequence.bytes))
      return {Match::kKey, sequence.bytes.size(), sequence.key};
  }
  if (bytes.size() == 2) return {Match::kIncomplete, 2, {}};
  // The Linux console's ESC [ [ and one letter.
  if (bytes.starts_with("\x1b[[")) {
    if (bytes.size() < 4) return {Match::kIncomplete, bytes.size(), {}};
    return {Match::kKey, 4, kUnknown};
  }
  // Parameter bytes, intermediate bytes, one final byte.
  std::size_t end = 2;
  while (end < bytes.size() && InRange(static_cast<std::uint8_t>(bytes[end]), 0x30, 0x3F)) ++end;
  const std::size_t parameters_end = end;
  while (end < bytes.size() && InRange(static_cast<std::uint8_t>(bytes[end]), 0x20, 0x2F)) ++end;
  if (end == bytes.size()) return {Match::kIncomplete, bytes.size(), {}};
  const auto final = static_cast<std::uint8_t>(bytes[end]);
  // A broken sequence is still one key press; the byte that broke it starts the next.
  if (!InRange(final, 0x40, 0x7E)) return {Match::kKey, end, kUnknown};
  if (parameters_end != end) return {Match::kKey, end + 1, kUnknown};
  const std::string_view parameters = bytes.substr(2, parameters_end - 2);
  const Key key = second == '[' ? CsiKey(parameters, static_cast<char>(final))
                                : Ss3Key(parameters, static_cast<char>(final));
  return {Match::kKey, end + 1, key};
}

KeyDecoder::Decoded KeyDecoder::DecodeUtf8() const {
  const auto lead = static_cast<std::uint8_t>(pending_[0]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0) return {Match::kDropped, 1, {}};
  const std::size_t present = std::min(length, pending_.size());
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t index = 1; index < present; ++index) {
    const auto byte = static_cast<std::uint8_t>(pending_[index]);
    if (!ValidContinuation(lead, index, byte)) return {Match::kDropped, 1, {}};
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  if (present < length) return {Match::kIncomplete, present, {}};
  std::optional<Key> key;
  if (const auto byte = UnicodeToCp437(code_point)) key = Key::Character(*byte);
  return {Match::kKey, length, key};
}

}  // namespace rollbook
