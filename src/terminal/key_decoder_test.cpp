#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "test_support/fake_console.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFresh{0};
constexpr milliseconds kLongQuiet = KeyDecoder::kEscapeTimeout;

std::vector<Key> Drain(KeyDecoder& decoder, milliseconds quiet) {
  std::vector<Key> keys;
  while (const auto key = decoder.Next(quiet)) keys.push_back(*key);
  return keys;
}

// The keys of bytes that arrived together, once the input has gone quiet.
std::vector<Key> DecodeAll(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  std::vector<Key> keys = Drain(decoder, kFresh);
  for (const Key& key : Drain(decoder, kLongQuiet)) keys.push_back(key);
  EXPECT_FALSE(decoder.waiting());
  return keys;
}

std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    text += "{" + std::to_string(static_cast<int>(key.code)) + "," + std::to_string(key.byte) + "}";
  }
  return text;
}

constexpr Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }
constexpr Key K(KeyCode code) { return Key::Named(code); }
constexpr Key Scan(std::uint8_t code) { return Key{KeyCode::kExtended, code}; }
const Key kUnknown = Scan(KeyDecoder::kUnknownScanCode);

// Typed characters are read in the locale's character set: UTF-8 unless a test says otherwise.
class KeyDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(KeyDecoderTest, EveryVariantOfEveryKey) {
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"a", {Char('a')}},
      {"7 ", {Char('7'), Char(' ')}},
      {"\x1b[H", {K(KeyCode::kHome)}},
      {"\x1bOH", {K(KeyCode::kHome)}},
      {"\x1b[1~", {K(KeyCode::kHome)}},
      {"\x1b[7~", {K(KeyCode::kHome)}},
      {"\x1b[F", {K(KeyCode::kEnd)}},
      {"\x1bOF", {K(KeyCode::kEnd)}},
      {"\x1b[4~", {K(KeyCode::kEnd)}},
      {"\x1b[8~", {K(KeyCode::kEnd)}},
      {"\x1b[D", {K(KeyCode::kLeft)}},
      {"\x1bOD", {K(KeyCode::kLeft)}},
      {"\x1b[C", {K(KeyCode::kRight)}},
      {"\x1bOC", {K(KeyCode::kRight)}},
      {"\x1b[2~", {K(KeyCode::kInsert)}},
      {"\x1b[3~", {K(KeyCode::kDelete)}},
      {"\x08", {K(KeyCode::kBackspace)}},
      {"\x7f", {K(KeyCode::kBackspace)}},
      {"\r", {K(KeyCode::kEnter)}},
      {"\n", {K(KeyCode::kEnter)}},
      {"\x1bOM", {K(KeyCode::kEnter)}},
      {"\x03", {K(KeyCode::kBreak)}},
      {"\x1b", {K(KeyCode::kEscape)}},
      {"\x1b[A", {Scan(72)}},
      {"\x1b[6~", {Scan(81)}},
      {"\x1bOP", {Scan(59)}},
      {"\x1b[[A", {Scan(59)}},
      // Keys typed together keep their order.
      {"a\x1b[Db\x7f\r",
       {Char('a'), K(KeyCode::kLeft), Char('b'), K(KeyCode::kBackspace), K(KeyCode::kEnter)}},
      // Esc followed by Esc or a control key is Esc, then that key.
      {"\x1b\x1b", {K(KeyCode::kEscape), K(KeyCode::kEscape)}},
      {"\x1b\r", {K(KeyCode::kEscape), K(KeyCode::kEnter)}},
      // Control keys other than the named ones stay characters; Ctrl+@ is extended 3.
      {"\x1a\x04\x1c\t", {Char('\x1a'), Char('\x04'), Char('\x1c'), Char('\t')}},
      {std::string(1, '\0'), {Scan(3)}},
      // UTF-8 characters become their code page 437 bytes.
      {"\xc2\xbd", {Key::Character(0xAB)}},
      {"\xc3\xa9t\xc3\xa9", {Key::Character(0x82), Char('t'), Key::Character(0x82)}},
      {"\xe2\x96\x88", {Key::Character(0xDB)}},
      // Characters the code page lacks are keys all the same.
      {"\xe2\x82\xac!", {K(KeyCode::kForeign), Char('!')}},
      {"\xf0\x9f\x98\x80!", {K(KeyCode::kForeign), Char('!')}},
      {"\xd0\x96", {K(KeyCode::kForeign)}},
      // Invalid UTF-8 (stray continuation bytes, overlong forms, surrogates): each byte that is
      // no character is a key the code page lacks, refused at a prompt, and so is a cut
      // character.
      {"\xbd"
       "a",
       {K(KeyCode::kForeign), Char('a')}},
      {"\xc0\xafz", {K(KeyCode::kForeign), K(KeyCode::kForeign), Char('z')}},
      {"\xed\xa0\x80y",
       {K(KeyCode::kForeign), K(KeyCode::kForeign), K(KeyCode::kForeign), Char('y')}},
      {"\xc3"
       "A",
       {K(KeyCode::kForeign), Char('A')}},
      {"\xe2\x96", {K(KeyCode::kForeign)}},
      {"\xff\xfe"
       "b",
       {K(KeyCode::kForeign), K(KeyCode::kForeign), Char('b')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecodeAll(c.bytes)), Describe(c.keys)) << test_support::Escaped(c.bytes);
  }
}

TEST_F(KeyDecoderTest, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(kFresh), std::nullopt);
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeTimeout - milliseconds(1)), std::nullopt);
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeTimeout), K(KeyCode::kEscape));
  EXPECT_FALSE(decoder.waiting());
}

TEST_F(KeyDecoderTest, SequencesCutAnywhereAreResumed) {
  const std::string sequences[] = {"\x1b[3~", "\x1bOH", "\x1b[21~", "\xe2\x96\x88", "\x1b[[E"};
  for (const std::string& bytes : sequences) {
    const std::vector<Key> whole = DecodeAll(bytes);
    ASSERT_EQ(whole.size(), 1u) << test_support::Escaped(bytes);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.Feed(bytes.substr(0, cut));
      EXPECT_EQ(decoder.Next(kFresh), std::nullopt)
          << test_support::Escaped(bytes) << " cut " << cut;
      decoder.Feed(bytes.substr(cut));
      EXPECT_EQ(Describe(Drain(decoder, kFresh)), Describe(whole))
          << test_support::Escaped(bytes) << " cut " << cut;
    }
  }
}

// A lone lead byte (a Latin-1 terminal's é in a UTF-8 locale) is a key once nothing follows:
// one the code page lacks, refused at a prompt.
TEST_F(KeyDecoderTest, CutCharacterIsAForeignKeyWhenNothingFollows) {
  KeyDecoder decoder;
  decoder.Feed("\xc2");
  EXPECT_EQ(decoder.Next(kFresh), std::nullopt);
  EXPECT_EQ(decoder.Next(kLongQuiet), K(KeyCode::kForeign));
  EXPECT_FALSE(decoder.waiting());
  decoder.Feed("k");
  EXPECT_EQ(decoder.Next(kFresh), Char('k'));
}

// The keys of the PC keyboard beyond the named ones, in every form terminals send them, with
// the scan codes InKey reports.
TEST_F(KeyDecoderTest, EveryPcKeyGetsItsScanCodeWhereverTheInputIsCut) {
  struct Case {
    std::string bytes;
    Key key;
  };
  const Case cases[] = {
      {"\x1b[23~", Scan(133)},           // F11
      {"\x1b[24~", Scan(134)},           // F12
      {"\x1b[1;2P", Scan(84)},           // Shift+F1
      {"\x1bO2P", Scan(84)},             // Shift+F1, older xterm
      {"\x1b[15;2~", Scan(88)},          // Shift+F5
      {"\x1b[21;2~", Scan(93)},          // Shift+F10
      {"\x1b[25~", Scan(86)},            // Shift+F3, Linux console
      {"\x1b[34~", Scan(93)},            // Shift+F10, Linux console
      {"\x1b[1;5Q", Scan(95)},           // Ctrl+F2
      {"\x1b[15;5~", Scan(98)},          // Ctrl+F5
      {"\x1b[21;5~", Scan(103)},         // Ctrl+F10
      {"\x1b[1;3S", Scan(107)},          // Alt+F4
      {"\x1b[21;3~", Scan(113)},         // Alt+F10
      {"\x1b[23;2~", Scan(135)},         // Shift+F11
      {"\x1b[24;2~", Scan(136)},         // Shift+F12
      {"\x1b[23;5~", Scan(137)},         // Ctrl+F11
      {"\x1b[24;5~", Scan(138)},         // Ctrl+F12
      {"\x1b[23;3~", Scan(139)},         // Alt+F11
      {"\x1b[24;3~", Scan(140)},         // Alt+F12
      {"\x1b[1;5D", Scan(115)},          // Ctrl+Left
      {"\x1b[1;5C", Scan(116)},          // Ctrl+Right
      {"\x1b[1;5F", Scan(117)},          // Ctrl+End
      {"\x1b[4;5~", Scan(117)},          // Ctrl+End, Linux console form
      {"\x1b[6;5~", Scan(118)},          // Ctrl+PgDn
      {"\x1b[1;5H", Scan(119)},          // Ctrl+Home
      {"\x1b[5;5~", Scan(132)},          // Ctrl+PgUp
      {"\x1b[1;5A", Scan(141)},          // Ctrl+Up
      {"\x1b[1;5B", Scan(145)},          // Ctrl+Down
      {"\x1b[2;5~", Scan(146)},          // Ctrl+Ins
      {"\x1b[3;5~", Scan(147)},          // Ctrl+Del
      {"\x1b[1;3H", Scan(151)},          // Alt+Home
      {"\x1b[1;3A", Scan(152)},          // Alt+Up
      {"\x1b[5;3~", Scan(153)},          // Alt+PgUp
      {"\x1b[1;3D", Scan(155)},          // Alt+Left
      {"\x1b[1;3C", Scan(157)},          // Alt+Right
      {"\x1b[1;3F", Scan(159)},          // Alt+End
      {"\x1b[1;3B", Scan(160)},          // Alt+Down
      {"\x1b[6;3~", Scan(161)},          // Alt+PgDn
      {"\x1b[2;3~", Scan(162)},          // Alt+Ins
      {"\x1b[3;3~", Scan(163)},          // Alt+Del
      {"\x1b[1;7D", Scan(155)},          // Ctrl+Alt+Left: Alt wins
      {"\x1b[1;9D", Scan(155)},          // Meta+Left as Alt
      {"\x1b[1;6D", Scan(115)},          // Ctrl+Shift+Left: Ctrl wins
      {"\x1b[1;2A", Scan(72)},           // Shift+Up: the plain Up
      {"\x1b[1;2D", K(KeyCode::kLeft)},  // Shift+Left: the plain Left
      {"\x1b[3;2~", K(KeyCode::kDelete)},
      {"\x1b[Z", Scan(15)},  // Shift+Tab
      {"\x1bq", Scan(16)},   // Alt+Q
      {"\x1bp", Scan(25)},   // Alt+P
      {"\x1b"
       "a",
       Scan(30)},           // Alt+A
      {"\x1bl", Scan(38)},  // Alt+L
      {"\x1bz", Scan(44)},  // Alt+Z
      {"\x1bx", Scan(45)},  // Alt+X
      {"\x1bX", Scan(45)},  // Alt+Shift+X
      {"\x1bm", Scan(50)},  // Alt+M
      {"\x1b"
       "1",
       Scan(120)},  // Alt+1
      {"\x1b"
       "9",
       Scan(128)},  // Alt+9
      {"\x1b"
       "0",
       Scan(129)},                 // Alt+0
      {"\x1b-", Scan(130)},        // Alt+minus
      {"\x1b=", Scan(131)},        // Alt+equals
      {"\x1b;", kUnknown},         // Alt with a key that has no code
      {"\x1b\xc3\xa9", kUnknown},  // Alt+é
      {"\x1b[1;5E", kUnknown},     // Ctrl+keypad 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecodeAll(c.bytes)), Describe({c.key})) << test_support::Escaped(c.bytes);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.Feed(c.bytes.substr(0, cut));
      EXPECT_EQ(decoder.Next(kFresh), std::nullopt)
          << test_support::Escaped(c.bytes) << " cut " << cut;
      decoder.Feed(c.bytes.substr(cut));
      EXPECT_EQ(Describe(Drain(decoder, kFresh)), Describe({c.key}))
          << test_support::Escaped(c.bytes) << " cut " << cut;
      EXPECT_FALSE(decoder.waiting());
    }
  }
}

// Esc and a character within the Esc delay are Alt with the character; after it, Esc and
// then the character.
TEST_F(KeyDecoderTest, EscapeThenACharacterDependsOnTheDelayBetweenThem) {
  struct Case {
    std::string first;
    milliseconds quiet;
    std::string then;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"\x1b", kFresh, "x", {Scan(45)}},
      {"\x1b", KeyDecoder::kEscapeTimeout - milliseconds(1), "x", {Scan(45)}},
      {"\x1b", kLongQuiet, "x", {K(KeyCode::kEscape), Char('x')}},
      {"\x1b", kLongQuiet, "[D", {K(KeyCode::kEscape), Char('['), Char('D')}},
      {"\x1b", kFresh, "[D", {K(KeyCode::kLeft)}},
      // A cut sequence given up is one key; what follows is typed.
      {"\x1bO", kLongQuiet, "o", {Scan(24), Char('o')}},
      {"\x1b[", kLongQuiet, "D", {kUnknown, Char('D')}},
      {"\x1b[1;5", kLongQuiet, "D", {kUnknown, Char('D')}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.Feed(c.first);
    std::vector<Key> keys = Drain(decoder, c.quiet);
    decoder.Feed(c.then, c.quiet);
    for (const Key& key : Drain(decoder, c.quiet)) keys.push_back(key);
    for (const Key& key : Drain(decoder, c.quiet + kLongQuiet)) keys.push_back(key);
    EXPECT_EQ(Describe(keys), Describe(c.keys))
        << test_support::Escaped(c.first) << " then " << test_support::Escaped(c.then);
  }
}

TEST_F(KeyDecoderTest, EveryIrregularSequenceDecodesToItsKey) {
  for (const KeySequence& sequence : IrregularKeySequences()) {
    EXPECT_EQ(Describe(DecodeAll(sequence.bytes)), Describe({sequence.key}))
        << test_support::Escaped(sequence.bytes);
  }
}

// Bytes that came in pieces, each at its moment, all decoded only afterwards: the pauses
// between the pieces decide, not when the decoder got to them.
struct Piece {
  std::string bytes;
  milliseconds at;
};

std::vector<Key> DecodeLate(KeyDecoder& decoder, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) decoder.Feed(piece.bytes, piece.at);
  return Drain(decoder, pieces.back().at + milliseconds(1000));
}

TEST_F(KeyDecoderTest, PausesBetweenBytesDecideEvenWhenTheyAreDecodedLate) {
  struct Case {
    std::vector<Piece> pieces;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      // Esc typed alone, then Left: two keys, though both were waiting together.
      {{{"\x1b", milliseconds(0)}, {"\x1b[D", milliseconds(200)}},
       {K(KeyCode::kEscape), K(KeyCode::kLeft)}},
      {{{"\x1b", milliseconds(0)}, {"x", milliseconds(36)}}, {K(KeyCode::kEscape), Char('x')}},
      {{{"\x1b", milliseconds(0)}, {"x", milliseconds(20)}}, {Scan(45)}},
      {{{"\x1b[", milliseconds(0)}, {"D", milliseconds(10)}}, {K(KeyCode::kLeft)}},
      // Carriage return and line feed are one Enter, together or a moment apart; a line feed
      // typed later is a key of its own.
      {{{"\r\n", milliseconds(0)}}, {K(KeyCode::kEnter)}},
      {{{"\r", milliseconds(0)}, {"\n", milliseconds(2)}}, {K(KeyCode::kEnter)}},
      {{{"1\r\n2\r\n", milliseconds(0)}},
       {Char('1'), K(KeyCode::kEnter), Char('2'), K(KeyCode::kEnter)}},
      {{{"\r", milliseconds(0)}, {"\n", milliseconds(100)}},
       {K(KeyCode::kEnter), K(KeyCode::kEnter)}},
      {{{"\n\n", milliseconds(0)}}, {K(KeyCode::kEnter), K(KeyCode::kEnter)}},
      {{{"\r\r", milliseconds(0)}}, {K(KeyCode::kEnter), K(KeyCode::kEnter)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(Describe(DecodeLate(decoder, c.pieces)), Describe(c.keys))
        << test_support::Escaped(c.pieces.front().bytes) << " first";
  }
}

// Esc before a whole sequence, as urxvt sends Alt with a cursor or function key, is that key
// with Alt: an extended key, never Esc (which erases the answer) and text.
TEST_F(KeyDecoderTest, EscapeBeforeASequenceIsAltWithItsKey) {
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"\x1b\x1b[D", {Scan(155)}},    // Alt+Left
      {"\x1b\x1b[C", {Scan(157)}},    // Alt+Right
      {"\x1b\x1b[11~", {Scan(104)}},  // Alt+F1
      {"\x1b\x1b[24~", {Scan(140)}},  // Alt+F12
      {"\x1b\x1bOH", {Scan(151)}},    // Alt+Home
      {"\x1b\x1b[3~", {Scan(163)}},   // Alt+Del
      {"\x1b\x1b[99~", {kUnknown}},   // Alt with a key of no known code
      {"\x1b\t", {Scan(15)}},         // Shift+Tab of the Linux console
      {"\x1b\x1b\r", {K(KeyCode::kEscape), K(KeyCode::kEscape), K(KeyCode::kEnter)}},
      {"\x1b\x1bx", {K(KeyCode::kEscape), Scan(45)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecodeAll(c.bytes)), Describe(c.keys)) << test_support::Escaped(c.bytes);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.Feed(c.bytes.substr(0, cut));
      decoder.Feed(c.bytes.substr(cut), milliseconds(5));
      EXPECT_EQ(Describe(Drain(decoder, milliseconds(1000))), Describe(c.keys))
          << test_support::Escaped(c.bytes) << " cut " << cut;
    }
  }
}

// The terminal's own description wins over the common forms, single control bytes included.
TEST_F(KeyDecoderTest, TheTerminalsOwnKeyStringsGiveTheirKeys) {
  KeyDecoder decoder;
  decoder.SetTerminalKeys({{"\x7f", K(KeyCode::kDelete)},
                           {"\x08", K(KeyCode::kBackspace)},
                           {"\x1b[247z", K(KeyCode::kInsert)},
                           {"\x1b[214z", K(KeyCode::kHome)},
                           {"\x1b[L", K(KeyCode::kInsert)},
                           // Printable characters never name a key.
                           {"q", K(KeyCode::kDelete)}});
  decoder.Feed("\x7f\x08\x1b[247z\x1b[214zq\x1b[L\x1b\x1b[214z\x1b[D");
  EXPECT_EQ(
      Describe(Drain(decoder, milliseconds(1000))),
      Describe({K(KeyCode::kDelete), K(KeyCode::kBackspace), K(KeyCode::kInsert), K(KeyCode::kHome),
                Char('q'), K(KeyCode::kInsert), Scan(151), K(KeyCode::kLeft)}));
  // Cut inside one of them, it waits for the rest.
  decoder.Feed("\x1b[24", milliseconds(2000));
  EXPECT_EQ(decoder.Next(milliseconds(2001)), std::nullopt);
  decoder.Feed("7z", milliseconds(2002));
  EXPECT_EQ(decoder.Next(milliseconds(2003)), K(KeyCode::kInsert));
}

// Input without end holds the decoder to a bounded amount: a sequence that never finishes is
// one key once it is as long as no key sends, and what follows are keys of their own.
TEST_F(KeyDecoderTest, SequenceThatNeverEndsIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(KeyDecoder::kLongestSequence, '1'));
  EXPECT_EQ(decoder.Next(kFresh), kUnknown);
  EXPECT_EQ(Describe(Drain(decoder, kFresh)), Describe({Char('1'), Char('1')}));
  EXPECT_FALSE(decoder.waiting());
}

// In an 8-bit locale each byte is a character of that set.
TEST_F(KeyDecoderTest, CharactersAreReadInTheLocalesCharacterSet) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP();
  KeyDecoder decoder;
  decoder.Feed("\xc3\xa9");
  EXPECT_EQ(decoder.Next(kLongQuiet), Key::Character(0x82));
  // The C locale knows ASCII only: a byte beyond it is no character, and a key all the same.
  std::setlocale(LC_CTYPE, "C");
  decoder.Feed("\xe9z");
  EXPECT_EQ(decoder.Next(kLongQuiet), Key::Named(KeyCode::kForeign));
  EXPECT_EQ(decoder.Next(kLongQuiet), Char('z'));
}
}  // namespace
}  // namespace rollbook
