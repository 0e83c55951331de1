#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <vector>

#include "base/cp437.h"

// The sequences decoded: CSI (ESC [) and SS3 (ESC O) followed by a final letter for the cursor
// keys, Home, End and F1 to F4; CSI n ~ for the editing keys and the function keys; both with
// an xterm modifier parameter (CSI 1;5D is Ctrl+Left, CSI 15;2~ Shift+F5, SS3 5P Ctrl+F1);
// ESC and one character for Alt with that character; ESC before one of these sequences for Alt
// with its key; and the few irregular forms listed below.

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

// The Alt form of a key that sends a sequence: Esc typed before the sequence.
Key WithAlt(const Key& key) {
  constexpr std::array kWithAlt{kHome,          kUp,
                                kPageUp,        kLeft,
                                kRight,         kEnd,
                                kDown,          kPageDown,
                                kInsert,        kDelete,
                                kF11,           kF12,
                                FunctionKey(1), FunctionKey(2),
                                FunctionKey(3), FunctionKey(4),
                                FunctionKey(5), FunctionKey(6),
                                FunctionKey(7), FunctionKey(8),
                                FunctionKey(9), FunctionKey(10)};
  for (const SequenceKey& entry : kWithAlt) {
    if (entry.plain == key) return Scan(entry.alt);
  }
  return kUnknown;
}

bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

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

void KeyDecoder::SetTerminalKeys(std::vector<TerminalKey> keys) {
  // Only bytes no character key sends can name a key; Esc alone is the Esc key.
  std::erase_if(keys, [](const TerminalKey& entry) {
    return entry.bytes.empty() || !IsControl(static_cast<std::uint8_t>(entry.bytes[0])) ||
           entry.bytes == "\x1b";
  });
  terminal_keys_ = std::move(keys);
}

void KeyDecoder::Feed(std::string_view bytes, std::chrono::milliseconds at) {
  if (head_ == pending_.size()) {
    pending_.clear();
    times_.clear();
    head_ = 0;
  }
  pending_ += bytes;
  times_.insert(times_.end(), bytes.size(), at);
}

void KeyDecoder::Consume(std::size_t length) {
  head_ += length;
  // The bytes taken are let go of now and then, not at every key.
  if (head_ >= 4096 || head_ == pending_.size()) {
    pending_.erase(0, head_);
    times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

std::string_view KeyDecoder::Burst() const {
  std::size_t end = head_ + 1;
  while (end < pending_.size() && times_[end] - times_[end - 1] < kEscapeTimeout) ++end;
  return std::string_view(pending_).substr(head_, end - head_);
}

std::optional<Key> KeyDecoder::Next(std::chrono::milliseconds now) {
  while (waiting()) {
    const std::string_view burst = Burst();
    const auto first = static_cast<std::uint8_t>(burst[0]);
    const std::chrono::milliseconds first_at = times_[head_];
    const bool line_feed_of_enter =
        first == '\n' && carriage_return_at_ && first_at - *carriage_return_at_ < kEscapeTimeout;
    carriage_return_at_.reset();
    if (line_feed_of_enter) {
      Consume(1);
      continue;
    }
    const Decoded decoded = Decode(burst, true);
    switch (decoded.match) {
      case Match::kKey:
        if (first == '\r' && decoded.length == 1) carriage_return_at_ = first_at;
        Consume(decoded.length);
        if (decoded.key) return decoded.key;
        break;
      case Match::kDropped:
        Consume(decoded.length);
        break;
      case Match::kIncomplete: {
        const bool more_came = head_ + burst.size() < pending_.size();
        const bool quiet = now - times_[head_ + burst.size() - 1] >= kEscapeTimeout;
        const bool too_long = burst.size() >= kLongestSequence;
        if (!more_came && !quiet && !too_long) return std::nullopt;
        // However the bytes came in pieces, a sequence too long is cut at the same place.
        if (const auto key = GiveUp(too_long ? kLongestSequence : burst.size())) return key;
        break;
      }
      case Match::kEscapeAlone:
        Consume(1);
        return Named(KeyCode::kEscape);
    }
  }
  return std::nullopt;
}

// What the `length` bytes held make when nothing more has come for them: Esc alone, Esc and
// one character (the Alt key with it), a cut control sequence (one unknown key), or a cut
// character (a character the code page lacks: typed, but none of ours).
std::optional<Key> KeyDecoder::GiveUp(std::size_t length) {
  const std::string_view bytes = std::string_view(pending_).substr(head_, length);
  if (const auto first = static_cast<std::uint8_t>(bytes[0]); first != kEsc) {
    Consume(length);
    if (first >= 0x80) return Named(KeyCode::kForeign);
    return std::nullopt;
  }
  // Esc pressed twice: the first is a key of its own.
  if (length == 1 || static_cast<std::uint8_t>(bytes[1]) == kEsc) {
    Consume(1);
    return Named(KeyCode::kEscape);
  }
  const Key key = length == 2 ? AltKey(bytes[1]) : kUnknown;
  Consume(length);
  return key;
}

KeyDecoder::Decoded KeyDecoder::Decode(std::string_view bytes, bool alt_prefix_allowed) const {
  if (const Decoded named = DecodeTerminalKey(bytes); named.match != Match::kDropped) return named;
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first == kEsc) return DecodeEscape(bytes, alt_prefix_allowed);
  if (first < 0x80) return {Match::kKey, 1, ControlKey(first)};
  return DecodeCharacter(bytes);
}

// The longest of the terminal's own key strings that the bytes start with; kIncomplete while
// they may still become one, kDropped when they are none of them.
KeyDecoder::Decoded KeyDecoder::DecodeTerminalKey(std::string_view bytes) const {
  Decoded decoded;
  bool may_grow = false;
  for (const TerminalKey& entry : terminal_keys_) {
    if (bytes.starts_with(entry.bytes)) {
      if (entry.bytes.size() > decoded.length)
        decoded = {Match::kKey, entry.bytes.size(), entry.key};
    } else if (std::string_view(entry.bytes).starts_with(bytes)) {
      may_grow = true;
    }
  }
  if (decoded.match == Match::kKey) return decoded;
  if (may_grow) return {Match::kIncomplete, bytes.size(), {}};
  return {};
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape(std::string_view bytes,
                                             bool alt_prefix_allowed) const {
  if (bytes.size() == 1) return {Match::kIncomplete, 1, {}};
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == kEsc && alt_prefix_allowed) {
    // Esc before a whole sequence: Alt with its key.
    const Decoded inner = Decode(bytes.substr(1), false);
    if (inner.match == Match::kIncomplete) return {Match::kIncomplete, bytes.size(), {}};
    if (inner.match == Match::kKey && inner.length >= 3) {
      return {Match::kKey, 1 + inner.length, WithAlt(inner.key.value_or(kUnknown))};
    }
    return {Match::kEscapeAlone, 1, {}};
  }
  // Esc with Tab: the Linux console's Shift+Tab.
  if (second == '\t') return {Match::kKey, 2, Scan(15)};
  if (second != '[' && second != 'O') {
    if (InRange(second, 0x20, 0x7E)) return {Match::kKey, 2, AltKey(bytes[1])};
    // Alt with a character beyond ASCII: a key with no known code.
    if (second >= 0x80) {
      const Decoded character = DecodeCharacter(bytes.substr(1));
      if (character.match == Match::kIncomplete) return {Match::kIncomplete, bytes.size(), {}};
      if (character.match == Match::kKey) return {Match::kKey, 1 + character.length, kUnknown};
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

// A character of the locale's character set, beyond ASCII.
KeyDecoder::Decoded KeyDecoder::DecodeCharacter(std::string_view bytes) {
  wchar_t wide = 0;
  std::mbstate_t state{};
  const std::size_t length = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
  if (length == static_cast<std::size_t>(-2)) return {Match::kIncomplete, bytes.size(), {}};
  // A byte the locale's character set has no character for is typed, but is none of ours.
  if (length == static_cast<std::size_t>(-1)) return {Match::kKey, 1, Named(KeyCode::kForeign)};
  if (length == 0) return {Match::kDropped, 1, {}};
  const auto byte = UnicodeToCp437(static_cast<char32_t>(wide));
  return {Match::kKey, length, byte ? Key::Character(*byte) : Named(KeyCode::kForeign)};
}

}  // namespace rollbook
