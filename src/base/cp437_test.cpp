#include "base/cp437.h"

#include <iconv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace rollbook {
namespace {

// What glibc's converter makes of one code page 437 byte, as a UTF-32 code point.
std::optional<char32_t> IconvToUnicode(iconv_t converter, std::uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  // Room for two code points, so that a byte yielding more than one shows up in the count of bytes
  // left.
  char32_t out[2] = {};
  char* in_pointer = in;
  char* out_pointer = reinterpret_cast<char*>(out);
  std::size_t in_left = sizeof in;
  std::size_t out_left = sizeof out;
  // Null buffers put the converter back in its initial state, as one converter serves many calls.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  // One code point takes 4 of the 8 bytes; any other remainder is not a single character.
  if (out_left != sizeof out - sizeof(char32_t)) return std::nullopt;
  return out[0];
}

TEST(Cp437Test, PrintableBytesMatchTheSystemConverter) {
  // Naming the byte order keeps iconv from writing a byte order mark ahead of the character.
  const iconv_t converter = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << std::strerror(errno);
  // 7F is left out on purpose: the converter gives DEL, the table the house glyph the PC
  // showed for it.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    const auto expected = IconvToUnicode(converter, static_cast<std::uint8_t>(byte));
    ASSERT_TRUE(expected.has_value()) << "byte " << byte;
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(byte))),
              static_cast<std::uint32_t>(*expected))
        << "byte 0x" << std::hex << byte;
  }
  iconv_close(converter);
}

TEST(Cp437Test, ControlBytesShowAsTheirPcGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t shown;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0D, U'\u266A'},
      {0x1A, U'\u2192'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(c.byte)),
              static_cast<std::uint32_t>(c.shown))
        << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, OneHalfIsByteAB) {
  EXPECT_EQ(Cp437ToUnicode(0xAB), U'\u00BD');
  EXPECT_EQ(UnicodeToCp437(U'\u00BD'), std::optional<std::uint8_t>(0xAB));
}

TEST(Cp437Test, ReverseLookupGivesBackEveryByteButNul) {
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const auto code_point = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(UnicodeToCp437(code_point), std::optional<std::uint8_t>(byte)) << "byte " << byte;
  }
  // Bytes 00 and 20 both show as a blank, so the reverse lookup has to choose one, and it gives
  // 20.
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<std::uint8_t>(0x20));
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoByte) {
  // U+0100 would pass for byte 00 if cut to its low byte, and U+0085 for byte 85.
  for (const char32_t code_point : {U'\u20AC', U'\u0100', U'\U0001F600', U'\u0085', U'\0'}) {
    EXPECT_EQ(UnicodeToCp437(code_point), std::nullopt)
        << "U+" << std::hex << static_cast<std::uint32_t>(code_point);
  }
}

// What glibc's converter makes of a run of code page 437 bytes, as UTF-8.
std::string IconvToUtf8(const std::string& bytes) {
  const iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
  std::string in = bytes;
  // UTF-8 needs at most 4 bytes a character, so the output cannot run out of room; the unused end
  // is cut off below.
  std::string out(bytes.size() * 4, '\0');
  char* in_pointer = in.data();
  char* out_pointer = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const bool converted =
      iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!converted) return "(conversion failed)";
  out.resize(out.size() - out_left);
  return out;
}

TEST(PrinterTextTest, EveryByteButNulConvertsAsTheSystemConverterDoes) {
  std::string every_byte;
  for (int byte = 1; byte <= 0xFF; ++byte) every_byte += static_cast<char>(byte);
  EXPECT_EQ(PrinterTextAsUtf8(every_byte), IconvToUtf8(every_byte));
}

TEST(PrinterTextTest, NulIsDroppedAndControlBytesStay) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Strings holding NUL need an explicit length, or they would end at it. Bytes 1A and 7F stay
  // unchanged here, though Cp437ToUnicode gives them glyphs.
  const Case cases[] = {
      {"", ""},
      {std::string("\0", 1), ""},
      {std::string("A\0\0B\r\n", 6), "AB\r\n"},
      {"1 x 3\xAB Labels\f", "1 x 3\u00BD Labels\f"},
      {"M\x81ller \x8E\x1a\x1b\x7f", "M\u00FCller \u00C4\x1a\x1b\x7f"},
      {"\xDB\xFF", "\u2588\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterTextAsUtf8(c.bytes), c.text) << c.bytes;
}

TEST(FieldAsUtf8, TextFieldsAreDecodedAndCleaned) {
  struct Case {
    std::string field;
    std::string text;
  };
  const Case cases[] = {
      {"Adams           ", "Adams"},
      {std::string("Null\0\0\0\0", 8), "Null"},
      {std::string("Ann \0 ", 6), "Ann"},  // NUL inside the fill, then blanks
      {std::string("A \0B ", 5), "A B"},   // a blank before a control byte inside stays
      {"  Lead", "  Lead"},                // leading blanks are part of the text
      {"M\x81ller   ", "M\xC3\xBCller"},   // code page 437 81: u with diaeresis
      {"3\xAB", "3\xC2\xBD"},              // AB: one half
      {"A\tB\x1b[1mC\x7f", "AB[1mC"},      // control bytes are left out
      {"\xFF", "\xC2\xA0"},                // FF: no-break space, not a trailing blank
      {"", ""},
      {"     ", ""},
  };
  std::string decoded = "left from before";  // one buffer for every case, as a row keeps it
  for (const Case& c : cases) EXPECT_EQ(FieldAsUtf8(c.field, decoded), c.text) << c.text;
}

}  // namespace
}  // namespace rollbook
