#include "reports/report_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/golden_screen.h"
#include "test_support/report_fixture.h"

namespace rollbook {
namespace {

using test_support::AnswerReport;
using test_support::At;
using test_support::ReportMenuRows;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::TempUserFile;
using test_support::TestConsole;

TEST(ReportMenuTest, ThirteenReturnsFromTheMenu) {
  const TempUserFile file("");
  TestConsole test;
  test.keys.Answer("13");
  ReportMenu(test.console, file.path());
  EXPECT_TRUE(SameScreen(ScreenOf(ReportMenuRows("13")), test.console.screen().Render()));
  EXPECT_EQ(test.printer.bytes(), "");
}

// Each choice is followed by the answers its report needs and then by 13: the menu returns
// only when every key was taken in the expected order and the menu was drawn again.
TEST(ReportMenuTest, ChoicesAreComparedExactly) {
  struct Case {
    std::string_view choice;
    std::vector<std::string_view> answers;  // none: the menu is drawn again at once
    std::string_view title;                 // the printed title line; empty: nothing printed
    bool runs = true;
  };
  const std::vector<Case> cases = {
      {"1", {"1"}, "SysOp Report - Complete User/Member Profile"},
      {" 1 ", {"1"}, "SysOp Report - Complete User/Member Profile"},
      {"2", {"1", "2"}, "SysOp Report by Security Level(s)  1 to 2 "},
      {"3", {"abc"}, "SysOp Report by City Partial Search of ABC"},
      {"4", {"pa"}, "SysOp Report by State Partial Search of PA"},
      {"5", {"12345"}, "SysOp Report by Zip Code Search of 12345"},
      {"6", {"5"}, "SysOp Report by Minimum Number of Messages Read  5 "},
      {"7", {"5"}, "SysOp Report by Minimum Number of Messages Left  5 "},
      {"8", {"5"}, "SysOp Report by Minimum Number of Logons  5 "},
      {"9", {"5"}, "SysOp Report by Minimum Number of Uploads  5 "},
      {"10", {"5"}, "SysOp Report by Minimum Number of Downloads  5 "},
      {"11", {"5"}, "SysOp Report by Minimum Number of Lost Carriers  5 "},
      {"12", {"5"}, "SysOp Report by Minimum Number of Bulletins Read  5 "},
      // A report aborted at its prompt brings the report menu back too.
      {"8", {"0"}, "", false},
      {"3", {"0"}, "", false},
      {"0", {}, ""},
      {"14", {}, ""},
      {"01", {}, ""},
      {"1 3", {}, ""},
      {"x", {}, ""},
      {"", {}, ""},
  };
  const TempUserFile file("");
  for (const Case& c : cases) {
    SCOPED_TRACE("choice \"" + std::string(c.choice) + "\"");
    TestConsole test;
    test.keys.Answer(c.choice);
    if (!c.answers.empty()) AnswerReport(test.keys, c.answers, c.runs);
    test.keys.Answer("13");
    ASSERT_NO_THROW(ReportMenu(test.console, file.path()));
    EXPECT_EQ(test.keys.left(), 0u);
    EXPECT_TRUE(SameScreen(ScreenOf(ReportMenuRows("13")), test.console.screen().Render()));
    if (c.title.empty()) {
      EXPECT_EQ(test.printer.bytes(), "");
      continue;
    }
    const std::string title_line = "\r\n" + std::string(c.title) + "\r\n";
    const std::size_t title_at = test.printer.bytes().find(title_line);
    EXPECT_EQ(title_at, 51u + 2 + 51) << test_support::Escaped(test.printer.bytes());
  }
}

TEST(ReportMenuTest, ACommaIsAskedAgainWithoutARedraw) {
  const TempUserFile file("");
  TestConsole test;
  test.keys.Answer("1,2").Answer("13");
  ReportMenu(test.console, file.path());
  // Three line ends on the bottom row scrolled the window: the menu was not drawn again, and
  // the repeated prompt stands at column 1.
  const Screen& screen = test.console.screen();
  EXPECT_EQ(screen.RowText(20), At(17, "Choose 1-13 > 1,2"));
  EXPECT_EQ(screen.RowText(21), "");
  EXPECT_EQ(screen.RowText(22), "Redo from start");
  EXPECT_EQ(screen.RowText(23), "Choose 1-13 > 13");
  EXPECT_EQ(test.keys.left(), 0u);
}

}  // namespace
}  // namespace rollbook
