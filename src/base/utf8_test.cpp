/*
 * Checks DecodeUtf8 against a table of byte sequences, most of them lying right at the edge
 * between well-formed and refused text.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace rollbook {
namespace {

TEST(DecodeUtf8, TheShortestFormsOnlyAndNothingCut) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::u32string> decoded;
  };
  // The overlong rows spell the highest code point of the next shorter form: C1 BF would be
  // U+007F, E0 9F BF U+07FF and F0 8F BF BF U+FFFF. F4 90 80 80 would be 0x110000, one past the
  // end.
  const Case cases[] = {
      {"empty", "", U""},
      {"one byte each", "Erie PA", U"Erie PA"},
      {"two bytes", "M\xC3\xBCller", U"M\u00FCller"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes, the last code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"the lowest two-byte form", "\xC2\x80", U"\u0080"},
      {"an overlong two-byte form", "\xC1\xBF", std::nullopt},
      {"an overlong three-byte form", "\xE0\x9F\xBF", std::nullopt},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", std::nullopt},
      {"a surrogate", "\xED\xA0\x80", std::nullopt},
      {"beyond the last code point", "\xF4\x90\x80\x80", std::nullopt},
      {"a lead byte no form has", "\xF5\x80\x80\x80", std::nullopt},
      {"a continuation byte alone", "a\x80", std::nullopt},
      {"a lead byte of a five-byte form", "\xF8\x90\x80\x80", std::nullopt},
      // Cut where the text ends, the rest of the sequence lying just beyond it.
      {"a sequence cut at the end", std::string_view("ab\xE2\x82\xAC").substr(0, 4), std::nullopt},
      {"a lead byte followed by no continuation", "\xC3(", std::nullopt},
  };
  // Comparing the optionals keeps refused text apart from the empty text, which decodes to an
  // empty string.
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.decoded) << c.name;
}

}  // namespace
}  // namespace rollbook
