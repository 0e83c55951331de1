#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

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

TEST(KeyDecoderTest, EveryVariantOfEveryKey) {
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
      {"\x1b[A", {Key{KeyCode::kExtended, 72}}},
      {"\x1b[6~", {Key{KeyCode::kExtended, 81}}},
      {"\x1bOP", {Key{KeyCode::kExtended, 59}}},
      {"\x1b[[A", {Key{KeyCode::kExtended, 59}}},
      // Keys typed together keep their order.
      {"a\x1b[Db\x7f\r",
       {Char('a'), K(KeyCode::kLeft), Char('b'), K(KeyCode::kBackspace), K(KeyCode::kEnter)}},
      // Esc followed quickly by a character is two keys.
      {"\x1bx", {K(KeyCode::kEscape), Char('x')}},
      {"\x1b\x1b", {K(KeyCode::kEscape), K(KeyCode::kEscape)}},
      // Sequences of keys the program does not know are dropped whole.
      {"\x1b[1;5Dz", {Char('z')}},
      {"\x1b[200~q", {Char('q')}},
      {"\x1bOxq", {Char('q')}},
      // UTF-8 characters become their code page 437 bytes.
      {"\xc2\xbd", {Key::Character(0xAB)}},
      {"\xc3\xa9t\xc3\xa9", {Key::Character(0x82), Char('t'), Key::Character(0x82)}},
      {"\xe2\x96\x88", {Key::Character(0xDB)}},
      // Characters the code page lacks are dropped.
      {"\xe2\x82\xac!", {Char('!')}},
      {"\xf0\x9f\x98\x80!", {Char('!')}},
      // Invalid UTF-8: stray continuation bytes, overlong forms, surrogates, a cut character.
      {"\xbd"
       "a",
       {Char('a')}},
      {"\xc0\xafz", {Char('z')}},
      {"\xed\xa0\x80y", {Char('y')}},
      {"\xc3"
       "A",
       {Char('A')}},
      {"\xe2\x96", {}},
      {"\xff\xfe"
       "b",
       {Char('b')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecodeAll(c.bytes)), Describe(c.keys)) << test_support::Escaped(c.bytes);
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(kFresh), std::nullopt);
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeTimeout - milliseconds(1)), std::nullopt);
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeTimeout), K(KeyCode::kEscape));
  EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoderTest, TimedOutPrefixIsEscapeThenItsCharacters) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[");
  EXPECT_EQ(decoder.Next(kFresh), std::nullopt);
  EXPECT_EQ(Describe(Drain(decoder, kLongQuiet)), Describe({K(KeyCode::kEscape), Char('[')}));
}

TEST(KeyDecoderTest, SequencesCutAnywhereAreResumed) {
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

TEST(KeyDecoderTest, CutCharacterIsDroppedWhenNothingFollows) {
  KeyDecoder decoder;
  decoder.Feed("\xc2");
  EXPECT_EQ(decoder.Next(kFresh), std::nullopt);
  EXPECT_EQ(decoder.Next(kLongQuiet), std::nullopt);
  EXPECT_FALSE(decoder.waiting());
  decoder.Feed("k");
  EXPECT_EQ(decoder.Next(kFresh), Char('k'));
}

TEST(KeyDecoderTest, EveryKnownSequenceDecodesToItsKey) {
  for (const KeySequence& sequence : KnownKeySequences()) {
    EXPECT_EQ(Describe(DecodeAll(sequence.bytes)), Describe({sequence.key}))
        << test_support::Escaped(sequence.bytes);
  }
}

}  // namespace
}  // namespace rollbook
