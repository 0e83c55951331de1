/*
 * Checks both answer parsers with tables of typed lines and expected results. Each row runs
 * through the parser by itself, and a failure prints the answer that caused it. The integer table
 * also names which of the three outcomes must come back.
 */
#include "console/answer_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace rollbook {
namespace {

TEST(ParseTextAnswer, Table) {
  struct Case {
    std::string answer;
    std::optional<std::string> value;
  };
  // Quotes keep the blanks inside them, closed or not. A comma outside quotes rejects the answer
  // even when only a blank follows it.
  const Case cases[] = {
      {"  word  ", "word"},
      {"\"  two words \"", "  two words "},
      {"\"unclosed  ", "unclosed  "},
      {"\"quoted\"  ", "quoted"},
      {"\"quoted\" x", std::nullopt},
      {"one,two", std::nullopt},
      {"one, ", std::nullopt},
      {"", ""},
      {"    ", ""},
      {"lower Case", "lower Case"},
      {"\t\n 7", "7"},
      {"a\tb", "a\tb"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTextAnswer(c.answer), c.value) << c.answer;
}

TEST(ParseIntegerAnswer, Table) {
  enum Kind { kValue, kRejected, kOverflow };
  struct Case {
    std::string answer;
    Kind kind;
    // Compared for kValue rows only; the other rows leave it at 0.
    std::int16_t value = 0;
  };
  // The halves show rounding to even in both signs: 2.5 and 25e-1 give 2, 3.5 gives 4. The range
  // rows sit on either side of the limits after rounding.
  const Case cases[] = {
      {"", kValue, 0},
      {"   ", kValue, 0},
      {"  42  ", kValue, 42},
      {"-7", kValue, -7},
      {"+7", kValue, 7},
      {"2.5", kValue, 2},
      {"3.5", kValue, 4},
      {"-2.5", kValue, -2},
      {"2.51", kValue, 3},
      {"2.49", kValue, 2},
      {"0.5", kValue, 0},
      {"1.5", kValue, 2},
      {"1 2", kValue, 12},
      {"1E2", kValue, 100},
      {"1.5d1", kValue, 15},
      {"25e-1", kValue, 2},
      {".5", kValue, 0},
      {"007", kValue, 7},
      {"32767", kValue, 32767},
      {"-32768", kValue, -32768},
      {"-32768.5", kValue, -32768},
      {"32767.5", kOverflow},
      {"40000", kOverflow},
      {"-32769", kOverflow},
      {"1E10", kOverflow},
      {"99999999999999999999", kOverflow},
      {"abc", kRejected},
      {"12abc", kRejected},
      {"1,2", kRejected},
      {"-", kRejected},
      {".", kRejected},
      {"1..2", kRejected},
      {"0E99999", kValue, 0},
      {"1E-99999", kValue, 0},
      {"1E99999999999999999999", kOverflow},  // an exponent beyond any integer type
      {"1E-99999999999999999999", kValue, 0},
  };
  for (const Case& c : cases) {
    const IntegerAnswer parsed = ParseIntegerAnswer(c.answer);
    switch (c.kind) {
      case kValue:
        // ASSERT rather than EXPECT: std::get on another alternative would throw and hide which
        // answer failed.
        ASSERT_TRUE(std::holds_alternative<std::int16_t>(parsed)) << c.answer;
        EXPECT_EQ(std::get<std::int16_t>(parsed), c.value) << c.answer;
        break;
      case kRejected:
        EXPECT_TRUE(std::holds_alternative<RejectedNumber>(parsed)) << c.answer;
        break;
      case kOverflow:
        EXPECT_TRUE(std::holds_alternative<NumberOverflow>(parsed)) << c.answer;
        break;
    }
  }
}

}  // namespace
}  // namespace rollbook
