/*
 * Checks that a golden screen is built row by row at a given height and that a comparison names
 * just the rows that differ.
 */
#include "test_support/golden_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace rollbook::test_support {
namespace {

TEST(GoldenScreenTest, ScreenOfPlacesRowsAndCutsTrailingBlanks) {
  // With a height of 5 the screen has five '\n': row 2 loses the blanks after "ab", and row 4
  // keeps "y".
  const std::string screen = ScreenOf({{2, At(3, "ab  ")}, {4, "x"}, {4, "y"}}, 5);
  EXPECT_EQ(screen, "\n  ab\n\ny\n\n");
}

TEST(GoldenScreenTest, DifferenceNamesEachRowWithBothTexts) {
  EXPECT_TRUE(SameScreen("a\nb\n", "a\nb\n"));
  const auto result = SameScreen("a\nb\nc\n", "a\nB\nc\nd\n");
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("row 2 expected |b|\n        actual |B|"), std::string::npos) << message;
  EXPECT_NE(message.find("row 4 expected |(no row)|"), std::string::npos) << message;
  EXPECT_EQ(message.find("row 1 "), std::string::npos) << message;
  EXPECT_EQ(message.find("row 3 "), std::string::npos) << message;
}

}  // namespace
}  // namespace rollbook::test_support
