/*
 * Checks the alignment templates through LabelTemplates with a queued answer, looking at the
 * spacing kept, the printed bytes, the screen and the length of the pause. AcceptedSpacing is also
 * called directly with the ends of the 16-bit range.
 */
#include "labels/label_templates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support/fake_console.h"
#include "test_support/label_fixture.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::EmptyPrinterLines;
using test_support::Escaped;
using test_support::MemoryPrinterOpener;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::TemplateBytes;
using test_support::TestConsole;
using test_support::UnderHeader;

TEST(LabelTemplatesTest, SpacingAnswerDecidesTheEmptyLinesBetweenTheTemplates) {
  struct Case {
    const char* answer;
    std::int16_t spacing;
    int empty_lines;
  };
  // An answer above 6 falls back to 3 instead of being cut to 6. A negative one is kept as typed,
  // yet the templates then print without a gap.
  const Case cases[] = {
      {"", 3, 3}, {"1", 1, 1}, {"6", 6, 6}, {"7", 3, 3}, {"100", 3, 3}, {"0", 3, 3}, {"-2", -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    TestConsole t;
    t.keys.Answer(c.answer);
    LabelSpacing spacing;
    LabelTemplates(t.console, spacing);
    EXPECT_EQ(spacing.lines, c.spacing);
    const std::string expected =
        TemplateBytes() + EmptyPrinterLines(c.empty_lines) + TemplateBytes();
    EXPECT_EQ(Escaped(t.printer.bytes()), Escaped(expected));
    EXPECT_EQ(t.printer.runs_ended(), 1);
    const std::vector<MemoryPrinterOpener::RunName> names{{"LabelTemplates", 0}};
    EXPECT_EQ(t.printer.run_names(), names);
  }
}

TEST(LabelTemplatesTest, AcceptedSpacingKeepsOneToSixAndNegatives) {
  struct Case {
    std::int16_t answer;
    std::int16_t spacing;
  };
  // The limits matter on both sides: 6 is the last value kept and 7 the first replaced, while
  // negatives pass through down to -32768.
  const Case cases[] = {{0, 3}, {1, 1},     {3, 3},   {6, 6},
                        {7, 3}, {32767, 3}, {-1, -1}, {-32768, -32768}};
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptedSpacing(c.answer), c.spacing) << "answer " << c.answer;
  }
}

TEST(LabelTemplatesTest, ScreenShowsStockSizePromptAndMessage) {
  TestConsole t;
  t.keys.Answer("4");
  LabelSpacing spacing;
  LabelTemplates(t.console, spacing);

  const std::string stock_line =
      "Uses 1 x 3\xAB"
      " Mailing Labels!";
  EXPECT_EQ(stock_line.size(), 27u);
  // "Uses 1 x 3" takes ten characters from column 28, so the one-half sign stands in column 38.
  EXPECT_EQ(t.console.screen().At(10, 38), 0xAB);
  EXPECT_TRUE(SameScreen(ScreenOf(UnderHeader({
                             {10, At(28, stock_line)},
                             {12, At(21, "Space between labels (max 6) < enter = 3 > 4")},
                             {14, "Preparing to Print ..... wait for delay!"},
                         })),
                         t.console.screen().Render()));
}

TEST(LabelTemplatesTest, RejectedAnswerMovesTheMessageDown) {
  TestConsole t;
  // "two" is not a number, so the same call to PromptInteger asks again and takes the "2".
  t.keys.Answer("two").Answer("2");
  LabelSpacing spacing;
  LabelTemplates(t.console, spacing);

  EXPECT_EQ(spacing.lines, 2);
  EXPECT_EQ(t.console.screen().RowText(12),
            At(21, "Space between labels (max 6) < enter = 3 > two"));
  EXPECT_EQ(t.console.screen().RowText(14), "Redo from start");
  // The repeated prompt starts at the left edge, because TabTo ran once, before PromptInteger was
  // called.
  EXPECT_EQ(t.console.screen().RowText(15), "Space between labels (max 6) < enter = 3 > 2");
  EXPECT_EQ(t.console.screen().RowText(17), "Preparing to Print ..... wait for delay!");
}

TEST(LabelTemplatesTest, PauseLastsEightSecondsWithoutAKey) {
  TestConsole t;
  t.keys.Answer("");
  LabelSpacing spacing;
  // The time is taken around the whole call, so the prompt and the printing may add nothing to the
  // eight seconds.
  const auto start = t.clock.Steady();
  LabelTemplates(t.console, spacing);
  EXPECT_EQ(t.clock.Steady() - start, std::chrono::seconds(8));
}

}  // namespace
}  // namespace rollbook
