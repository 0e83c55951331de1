// The answers a report takes at its prompts, and where its prompt screen puts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/report_run.h"
#include "reports/report_table.h"
#include "test_support/golden_screen.h"
#include "test_support/report_fixture.h"
#include "title_block/title_block.h"

namespace rollbook {
namespace {

using test_support::AnswerReport;
using test_support::At;
using test_support::Diff;
using test_support::ExpectedHeader;
using test_support::Fixture;
using test_support::Member;
using test_support::TempUserFile;
using test_support::TestConsole;

const std::string kEnd = "\r\n";
// The channel ends the line at the 80th printable byte and the report's own line end follows,
// which leaves an empty line. Bytes below 32 do not count towards the 80.
const std::string kFull = "\r\n\r\n";  // after a line of 80 printable characters

// One string for each screen row, as the rows are compared one at a time.
const std::string kNoticeLine1 =
    "Place your PRINTER ON LINE.  Data will be processed approximately";
const std::string kNoticeLine2 =
    "3-10 seconds AFTER returning to the MENU,  so please be  patient!";
const std::string kKeyPrompt = At(27, "< hit any key to continue >");
const std::string kAbortLine = "(Enter 0 to quit at any prompt)";

// The fields are joined with nothing between them, just as the fixture holds them, so blanks
// within a field are part of the expected bytes.
std::string SearchLine(const Member& m) { return m.last + m.first + m.city + m.state + m.zip; }
// The logon count is left to the caller, as it is printed as a number with a blank on each side.
// For member b, " 123456789 " takes 11 columns and brings the line to 80, hence its kFull.
std::string StateFields(const Member& m) { return m.last + m.first + m.city + m.state; }

// Searches the whole rendered screen, so a check that a text is absent does not depend on the row
// it would have been on.
bool ScreenShows(const Screen& screen, std::string_view text) {
  return screen.Render().find(text) != std::string::npos;
}

TEST(ReportAnswersTest, AbortAnswersReturnAtOnceAndPrintNothing) {
  struct Case {
    const ReportDefinition* report;
    std::vector<std::string_view> answers;
  };
  // At a number prompt both Enter alone and a value that rounds to 0 abort. The text searches are
  // left only by "0" itself, once the blanks around it are gone; their empty answer is among the
  // cases of the next test, where the report runs. The security level report can be left at either
  // of its two prompts.
  const std::vector<Case> cases = {
      {&kCompleteListReport, {"0"}},
      {&kCompleteListReport, {""}},    // Enter alone answers 0
      {&kSecurityLevelReport, {"0"}},  // the maximum is not asked for
      {&kSecurityLevelReport, {""}},
      {&kSecurityLevelReport, {"5", "0"}},
      {&kSecurityLevelReport, {"5", ""}},
      {&kLogonsReport, {"0"}},
      {&kLogonsReport, {""}},
      {&kLostCarriersReport, {"0.4"}},  // rounds to 0
      {&kBulletinsReadReport, {"-0"}},
      {&kCityReport, {"0"}},
      {&kStateReport, {"0"}},
      {&kZipCodeReport, {"0"}},
      {&kZipCodeReport, {"  0  "}},  // the prompt removes the blanks
  };
  // The file has members, so a report that ran in spite of the abort would have lines to print.
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report->name) + " " + std::string(c.answers.back()));
    TestConsole test;
    // The tests whose report stops before the notice pass false here; those that go on to the key
    // prompt leave the default.
    AnswerReport(test.keys, c.answers, false);
    // A further prompt or key wait would meet the closed input and end the program.
    ASSERT_NO_THROW(ReportRun(test.console, file.path(), *c.report));
    EXPECT_EQ(test.printer.bytes(), "");
    // The printer opens with the first byte put, so this also catches bytes that were gathered but
    // never handed over, which bytes() would not show.
    EXPECT_EQ(test.printer.opens(), 0);
    EXPECT_EQ(test.printer.runs_ended(), 0);
    EXPECT_FALSE(ScreenShows(test.console.screen(), kNoticeLine1));
  }
}

TEST(ReportAnswersTest, EveryOtherAnswerRunsTheReport) {
  const Fixture f = test_support::MakeFixture();
  // The names refer to the members of `f` in their declared order, and there must be exactly as
  // many names as members. No expected output holds `ghost`, not even the complete list, while
  // `blank` is listed there.
  const auto& [a, b, n, c, e, blank, ghost] = f;
  const std::string search_legend = "Reporting Last Name, First Name, City, State, Zip Code";
  const std::string logons_legend = "Reporting Last Name, First Name, City, State, Times On";
  const std::string level_legend = "Reporting Last Name, First Name, Security Level, City, Phone";
  struct Case {
    const ReportDefinition* report;
    std::vector<std::string_view> answers;
    std::string expected;
  };
  // Each expected text is the printed header, then one line for each member that matches, in the
  // order a, b, n, c, e, blank; a header alone means that nobody matched. The headers also show
  // what became of the answer: "Sp" is searched as "SP", a zip code stays as typed, and 2.5 counts
  // as 2. A range includes both its ends, so 10 to 10 finds the member at level 10.
  const std::vector<Case> cases = {
      // Text searches: only an answer of exactly the key's length can match.
      {&kZipCodeReport,
       {"00"},
       ExpectedHeader("SysOp Report by Zip Code Search of 00", search_legend)},
      {&kCityReport,
       {"00"},
       ExpectedHeader("SysOp Report by City Partial Search of 00", search_legend)},
      {&kZipCodeReport, {""}, ExpectedHeader("SysOp Report by Zip Code Search of ", search_legend)},
      {&kStateReport,
       {""},
       ExpectedHeader("SysOp Report by State Partial Search of ", search_legend)},
      {&kZipCodeReport,
       {"1910"},
       ExpectedHeader("SysOp Report by Zip Code Search of 1910", search_legend)},
      {&kZipCodeReport,
       {"191040"},
       ExpectedHeader("SysOp Report by Zip Code Search of 191040", search_legend)},
      {&kCityReport,
       {"Sp"},
       ExpectedHeader("SysOp Report by City Partial Search of SP", search_legend)},
      {&kCityReport,
       {"Springfield"},
       ExpectedHeader("SysOp Report by City Partial Search of SPRINGFIELD", search_legend)},
      // The zip code search keeps the letter case on both sides.
      {&kZipCodeReport,
       {"ab1c2"},
       ExpectedHeader("SysOp Report by Zip Code Search of ab1c2", search_legend)},
      {&kZipCodeReport,
       {"AB1C2"},
       ExpectedHeader("SysOp Report by Zip Code Search of AB1C2", search_legend) + SearchLine(n) +
           kEnd},
      // Only a to z are upper-cased: an accented letter keeps its case.
      {&kCityReport,
       {"\x87hi"},
       ExpectedHeader("SysOp Report by City Partial Search of \x87HI", search_legend)},
      {&kStateReport,
       {"pe"},
       ExpectedHeader("SysOp Report by State Partial Search of PE", search_legend) + SearchLine(e) +
           kFull},
      // Numbers: rounding, 32-bit counters, equal ends of a range, level 0, a range of nobody.
      {&kLogonsReport,
       {"2.5"},
       ExpectedHeader("SysOp Report by Minimum Number of Logons  2 ", logons_legend) +
           StateFields(a) + " 25 " + kEnd + StateFields(b) + " 123456789 " + kFull +
           StateFields(c) + " 7 " + kEnd},
      {&kLogonsReport,
       {"32767"},
       ExpectedHeader("SysOp Report by Minimum Number of Logons  32767 ", logons_legend) +
           StateFields(b) + " 123456789 " + kFull},  // a 32-bit counter above any answer
      {&kSecurityLevelReport,
       {"10", "10"},
       ExpectedHeader("SysOp Report by Security Level(s)  10 to 10 ", level_legend) + a.last +
           a.first + " 10 " + a.city + a.phone + kEnd},
      {&kSecurityLevelReport,
       {"-1", "5"},
       ExpectedHeader("SysOp Report by Security Level(s) -1 to 5 ", level_legend) + n.last +
           n.first + " 0 " + n.city + n.phone + kEnd},
      {&kSecurityLevelReport,
       {"-10", "-1"},
       // The minus sign takes the place of the blank: "to" and "-1" touch.
       ExpectedHeader("SysOp Report by Security Level(s) -10 to-1 ", level_legend)},
      // Any answer but 0 runs the complete list.
      {&kCompleteListReport,
       {"-1"},
       ExpectedHeader("SysOp Report - Complete User/Member Profile",
                      "Reporting Last Name, First Name, City, Phone Number") +
           a.last + a.first + a.city + a.phone + kEnd + b.last + b.first + b.city + b.phone + kEnd +
           n.last + n.first + n.city + n.phone + kEnd + c.last + c.first + c.city + c.phone + kEnd +
           e.last + e.first + e.city + e.phone + kEnd + blank.last + blank.first + blank.city +
           blank.phone + kEnd},
  };
  const TempUserFile file(f.FileBytes());
  for (const Case& test_case : cases) {
    SCOPED_TRACE(std::string(test_case.report->name) + " " +
                 std::string(test_case.answers.front()));
    TestConsole test;
    // Set before the run in the tests that compare the printed header with ExpectedHeader; the
    // tests that look only at the screen or expect no printing leave the clock alone.
    test_support::SetReportClock(test.clock);
    AnswerReport(test.keys, test_case.answers);
    ReportRun(test.console, file.path(), *test_case.report);
    EXPECT_EQ(test.printer.bytes(), test_case.expected)
        << Diff(test_case.expected, test.printer.bytes());
    // A report that skipped a prompt or the key wait could still print the right bytes, but it
    // would leave input behind.
    EXPECT_EQ(test.keys.left(), 0u);
  }
}

TEST(ReportAnswersTest, AnOverflowIsAskedAgain) {
  // With no members in the file the printed result is the header alone, enough to show which
  // answer was used.
  const TempUserFile file("");
  TestConsole test;
  test_support::SetReportClock(test.clock);
  // 40000 is refused, while 32767 is accepted among the cases above. The same prompt then comes
  // again on row 13, below the two message rows, and takes 25; the refused answer stays visible on
  // row 9.
  AnswerReport(test.keys, {"40000", "25"});
  ReportRun(test.console, file.path(), kLogonsReport);
  const Screen& screen = test.console.screen();
  EXPECT_EQ(screen.RowText(9), "Enter minimum number of logons to report > 40000");
  EXPECT_EQ(screen.RowText(11), "Overflow");
  EXPECT_EQ(screen.RowText(12), "Redo from start");
  EXPECT_EQ(screen.RowText(13), "Enter minimum number of logons to report > 25");
  const std::string expected =
      ExpectedHeader("SysOp Report by Minimum Number of Logons  25 ",
                     "Reporting Last Name, First Name, City, State, Times On");
  EXPECT_EQ(test.printer.bytes(), expected) << Diff(expected, test.printer.bytes());
}

TEST(ReportAnswersTest, AMinimumAboveTheMaximumIsRefused) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  TestConsole test;
  // Each number is valid alone; the refusal comes from comparing the two, so it can only follow
  // the second prompt.
  AnswerReport(test.keys, {"20", "10"}, false);
  test.keys.Type("x", std::chrono::seconds(1));  // pressed during the pause
  ReportRun(test.console, file.path(), kSecurityLevelReport);
  const Screen& screen = test.console.screen();
  EXPECT_EQ(screen.RowText(11), "ERROR IN MAXIMUM ENTRY");
  // Empty rows below the message show that the notice and its key prompt never appeared.
  for (int row = 12; row <= Screen::kRows; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
  EXPECT_EQ(test.printer.opens(), 0);
  // The key that ended the pause waits for the next prompt.
  EXPECT_EQ(test.console.InKey(), "x");
}

TEST(ReportAnswersTest, PromptScreenRows) {
  struct Row {
    int row;
    std::string text;
  };
  struct Case {
    const ReportDefinition* report;
    std::vector<std::string_view> answers;
    std::vector<Row> rows;  // rows 8 to 25; the rest are empty
  };
  // The notice stands at a fixed distance from the last prompt: with that prompt on row p, its
  // lines are on p + 2 and p + 3 and the key prompt is on p + 6. For the logons report p is 9,
  // which gives 11, 12 and 15; the state report's note moves p to 12, which gives 14, 15 and 18.
  // The complete list has no separate abort line, as its prompt names the 0 itself, so p is 8. The
  // screen keeps "pa" as typed, although the state search puts its key in upper case.
  const std::vector<Case> cases = {
      {&kLogonsReport,
       {"25"},
       {{8, kAbortLine},
        {9, "Enter minimum number of logons to report > 25"},
        {11, kNoticeLine1},
        {12, kNoticeLine2},
        {15, kKeyPrompt}}},
      {&kZipCodeReport,
       {"19104"},
       {{8, kAbortLine},
        {9, "Enter 5 digit Zip Code to Search > 19104"},
        {11, kNoticeLine1},
        {12, kNoticeLine2},
        {15, kKeyPrompt}}},
      {&kCompleteListReport,
       {"1"},
       {{8, "Enter 1 to process user/member list (0 to abort) > 1"},
        {10, kNoticeLine1},
        {11, kNoticeLine2},
        {14, kKeyPrompt}}},
      {&kSecurityLevelReport,
       {"10", "20"},
       {{8, kAbortLine},
        {9, "Enter minimum security level to report > 10"},
        {10, "Enter maximum security level to report > 20"},
        {12, kNoticeLine1},
        {13, kNoticeLine2},
        {16, kKeyPrompt}}},
      {&kStateReport,
       {"pa"},
       {{8, kAbortLine},
        {9, "Note: You may have to run this report twice i.e. PA and PE"},
        {10, "to get all of the Pennsylvania users."},
        {12, "Enter First 2 Characters of State to Search > pa"},
        {14, kNoticeLine1},
        {15, kNoticeLine2},
        {18, kKeyPrompt}}},
  };
  // A second console on which only the header is drawn: rows 1 to 7 of every report are compared
  // with it, so a change to the header needs no change here.
  TestConsole header_only;
  ScreenHeader(header_only.console);
  const TempUserFile file("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report->name);
    TestConsole test;
    AnswerReport(test.keys, c.answers);
    ReportRun(test.console, file.path(), *c.report);
    const Screen& screen = test.console.screen();
    for (int row = 1; row <= 7; ++row) {
      EXPECT_EQ(screen.RowText(row), header_only.console.screen().RowText(row)) << row;
    }
    // One entry more than there are rows, so that a row number is its own index; entry 0 is not
    // used. Rows a case does not list stay empty strings and are compared too, so stray text on
    // any of them fails the test. The row numbers in the cases must stay within 1 to kRows, as the
    // index is not checked.
    std::vector<std::string> expected(Screen::kRows + 1);
    for (const Row& row : c.rows) expected[static_cast<std::size_t>(row.row)] = row.text;
    for (int row = 8; row <= Screen::kRows; ++row) {
      EXPECT_EQ(screen.RowText(row), expected[static_cast<std::size_t>(row)]) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace rollbook
