/*
 * Runs ReadSheetRun over two tables, one of arguments it accepts and one of arguments it refuses,
 * with the refusals compared word for word. The rows fill SheetArguments by position: sheet, pdf,
 * printer, start_at, outline. An empty `{}` there means the option was not typed, which is a
 * different case from an empty text.
 */
#include "commands/sheet_options.h"

#include <gtest/gtest.h>

namespace rollbook {
namespace {

TEST(SheetOptionsTest, ASheetRunAndWhereItsPdfGoes) {
  struct Case {
    SheetArguments arguments;
    bool labels;
    std::string_view sheet;
    int start_at;
    bool outline;
    std::optional<std::string> pdf_file;
    std::optional<std::string> spooler;
  };
  // Rows without a start cell expect 1, the layout's own default. The custom sheet has a grid of
  // 1x2, so its start cell 2 is the last one allowed. The final row passes `labels` false and is
  // accepted because it types neither '--start-at' nor '--outline'.
  const Case cases[] = {
      {{"5160", "out.pdf", {}, {}, false}, true, "5160", 1, false, "out.pdf", {}},
      {{"L7163", {}, "lp:office", "14", true}, true, "L7163", 14, true, {}, "lp:office"},
      {{"5163", {}, "lp:", "1", false}, true, "5163", 1, false, {}, "lp:"},
      {{"custom:page=a4,grid=1x2,label=1x1in", "c.pdf", {}, "2", false},
       true,
       "custom",
       2,
       false,
       "c.pdf",
       {}},
      {{"L7160", "t.pdf", {}, {}, false}, false, "L7160", 1, false, "t.pdf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.arguments.sheet);
    const auto read = ReadSheetRun(c.arguments, c.labels);
    // ASSERT leaves the test on a refusal and shows its text; going on would make the std::get
    // below throw.
    ASSERT_TRUE(std::holds_alternative<SheetRun>(read)) << std::get<std::string>(read);
    const SheetRun& run = std::get<SheetRun>(read);
    EXPECT_EQ(run.sheet.name, c.sheet);
    EXPECT_EQ(run.layout.start_at, c.start_at);
    EXPECT_EQ(run.layout.outline, c.outline);
  }
}

TEST(SheetOptionsTest, RefusesNamingWhatIsWrong) {
  struct Case {
    SheetArguments arguments;
    bool labels;
    std::string refusal;
  };
  // The start cells sit just outside the range: 0 under the first cell of 5160, 11 over the ten
  // cells of 5163. The printer setting with a line feed is expected back as a backslash and an n,
  // which keeps the refusal on one line.
  const Case cases[] = {
      {{{}, "out.pdf", {}, {}, false}, true, "'--sheet NAME' is needed with '--pdf FILE'"},
      {{"5170", "out.pdf", {}, {}, false},
       true,
       "unknown sheet '5170' (the sheets: 5160, 5161, 5163, L7160, L7163, or custom:...)"},
      {{"custom:grid=3x7", "out.pdf", {}, {}, false}, true, "custom sheet: 'page' is missing"},
      {{"5160", {}, {}, {}, false}, true, "a sheet needs '--pdf FILE' or '--printer lp:QUEUE'"},
      {{"5160", "", {}, {}, false}, true, "'--pdf' needs a file name"},
      {{"5160", {}, "/dev/usb/lp0", {}, false},
       true,
       "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not '/dev/usb/lp0'"},
      {{"5160", {}, "lp-raw:q", {}, false},
       true,
       "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not 'lp-raw:q'"},
      {{"5160", {}, "-", {}, false},
       true,
       "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not '-'"},
      {{"5160", {}, "a\nb", {}, false},
       true,
       "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not 'a\\nb'"},
      {{"5160", "out.pdf", {}, "0", false},
       true,
       "'--start-at' takes a cell from 1 to 30 of sheet 5160, not '0'"},
      {{"5163", "out.pdf", {}, "11", false},
       true,
       "'--start-at' takes a cell from 1 to 10 of sheet 5163, not '11'"},
      {{"5160", "out.pdf", {}, "3x", false},
       true,
       "'--start-at' takes a cell from 1 to 30 of sheet 5160, not '3x'"},
      {{"5160", "out.pdf", {}, "", false},
       true,
       "'--start-at' takes a cell from 1 to 30 of sheet 5160, not ''"},
      {{"5160", "out.pdf", {}, "2", false},
       false,
       "the alignment page takes neither '--start-at' nor '--outline'"},
      {{"5160", "out.pdf", {}, {}, true},
       false,
       "the alignment page takes neither '--start-at' nor '--outline'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    const auto read = ReadSheetRun(c.arguments, c.labels);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.refusal);
  }
}

}  // namespace
}  // namespace rollbook
