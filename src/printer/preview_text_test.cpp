#include "printer/preview_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace rollbook {
namespace {

std::string Preview(std::string_view bytes) {
  PreviewText preview;
  std::string text;
  preview.Convert(bytes, text);
  return text;
}

// The locale's LC_CTYPE set to `name` while this lives.
class CharacterTypeLocale {
 public:
  explicit CharacterTypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    set_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterTypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool set() const { return set_; }

 private:
  std::string saved_;
  bool set_ = false;
};

// The printer's CR LF is a line end; every other control byte is member data and goes, so that
// nothing reaches a terminal but text.
TEST(PreviewTextTest, LineEndsBecomeLineFeedsAndOtherControlBytesGo) {
  const CharacterTypeLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.set());
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"Anna\r\nCarl\r\n", "Anna\nCarl\n"},
      {std::string("Ann\0\0a\r\n", 8), "Anna\n"},
      {"M\x1b]0;owned\x07y\x1b[2J\r\n", "M]0;ownedy[2J\n"},
      {"lone\rreturn and\nlone feed\r\n", "lonereturn andlone feed\n"},
      {"tab\there\x7f\r\n", "tabhere\n"},
      {"M\x81ller Jos\x82 \xAB \xDB\r\n", "M\xC3\xBCller Jos\xC3\xA9 \xC2\xBD \xE2\x96\x88\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Preview(c.bytes), c.text) << c.bytes;
}

// A CR LF cut between two writes is still one line end; a CR that ends a write and is not
// followed by LF goes, and an empty write between keeps it waiting.
TEST(PreviewTextTest, ALineEndCutBetweenWritesIsOneLineFeed) {
  const CharacterTypeLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.set());
  struct Case {
    std::vector<std::string> writes;
    std::string text;
  };
  const Case cases[] = {
      {{"one\r", "\ntwo\r", "x"}, "one\ntwox"},
      {{"one\r", "", "\ntwo"}, "one\ntwo"},
      {{"one\r", "\r\ntwo"}, "one\ntwo"},
      {{"one\r", "\x81\r\n"}, "one\xC3\xBC\n"},
      {{"one\r", "\x7f\n"}, "one"},
      {{"\r", "\n", "\r", "\n"}, "\n\n"},
      {{"one\r\r\n\n"}, "one\n"},
  };
  for (const Case& c : cases) {
    PreviewText preview;
    std::string text;
    for (const std::string& bytes : c.writes) preview.Convert(bytes, text);
    EXPECT_EQ(text, c.text) << testing::PrintToString(c.writes);
  }
}

// Plain ASCII is taken in runs: a byte that is not plain is found wherever it stands in a run,
// next to each edge of the plain range.
TEST(PreviewTextTest, EveryBytePlaceInALongRunIsSeen) {
  const CharacterTypeLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.set());
  struct Case {
    char byte;
    std::string text;
  };
  const Case cases[] = {
      {'\x1f', ""}, {'\x7f', ""}, {'\0', ""}, {'\x80', "\xC3\x87"}, {'\xff', "\xC2\xA0"},
      {' ', " "},   {'~', "~"},   {'\r', ""}, {'\n', ""},
  };
  const std::string plain = "abcdefghijklmnopqrstuvw";
  for (const Case& c : cases) {
    for (std::size_t place = 0; place <= plain.size(); ++place) {
      const std::string bytes = plain.substr(0, place) + c.byte + plain.substr(place);
      const std::string text = plain.substr(0, place) + c.text + plain.substr(place);
      EXPECT_EQ(Preview(bytes), text)
          << "byte " << int{static_cast<unsigned char>(c.byte)} << " at " << place;
    }
  }
}

// The C locale is taken as UTF-8, as a text job is written.
TEST(PreviewTextTest, TheCLocaleGetsUtf8) {
  const CharacterTypeLocale plain("C");
  ASSERT_TRUE(plain.set());
  EXPECT_EQ(Preview("J\x81rgen\r\n"), "J\xC3\xBCrgen\n");
}

}  // namespace
}  // namespace rollbook
