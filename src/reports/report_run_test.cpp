/*
 * Runs whole reports against a fixture user file, with scripted keys and a printer kept in memory,
 * and compares the printed bytes exactly. The expected bytes are put together from the fixture
 * members' text fields, literal counters and explicit line ends, so a change in number format,
 * line width or selection rule shows as a byte difference. One table of cases serves both the
 * report-by-report test and the test of two reports in a row. The remaining tests cover a line
 * left open before the banner, failures that reach the caller, and the header's date line under a
 * moving clock.
 */
#include "reports/report_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/report_table.h"
#include "test_support/report_fixture.h"

namespace rollbook {
namespace {

using test_support::AnswerReport;
using test_support::Diff;
using test_support::ExpectedHeader;
using test_support::Fixture;
using test_support::Member;
using test_support::MemoryPrinterOpener;
using test_support::TempUserFile;
using test_support::TestConsole;

// A printer line end. A line of exactly 80 printable characters gets the automatic line end
// right after its 80th character and then its own: an empty line follows it on paper.
const std::string kEnd = "\r\n";
const std::string kFull = "\r\n\r\n";

// The text fields of a line, whole and without separators.
std::string ListFields(const Member& m) { return m.last + m.first + m.city; }
// Last name, first name and city fill 58 columns and the state 11, so 69 columns stand before the
// counter.
std::string StateFields(const Member& m) { return m.last + m.first + m.city + m.state; }
// The whole line of the city, state and zip code searches. An 11-column zip code after 69 columns
// makes 80, hence kFull after it unless the member's fields hold zero bytes.
std::string SearchLine(const Member& m) { return m.last + m.first + m.city + m.state + m.zip; }

struct Case {
  // Compared by address with the entries of ReportTable(), so it must point at the global
  // definition; a copy would not be found.
  const ReportDefinition* report;
  // In the order of the prompts: two for the security range, one elsewhere. The views refer to
  // string literals and so stay valid.
  std::vector<std::string_view> answers;
  // The complete printer output of one run, from the banner to the line end after the last member.
  std::string expected;
};

// The order matters: another test picks cases by index. Counters are written as literals while
// text fields come from the fixture, so a changed counter in the fixture has to be changed here as
// well.
std::vector<Case> TwelveReports(const Fixture& f) {
  // A structured binding has to name every member. No expected line uses ghost, so printing it
  // would fail the comparison.
  const auto& [a, b, n, c, e, blank, ghost] = f;
  // A number prints with a space or a minus sign in front and a space behind: 10 gives " 10 " and
  // -1200 gives "-1200 ". As titles already end in a space, a positive minimum follows two spaces
  // and a negative one follows one.
  return {
      {&kCompleteListReport,
       {"1"},
       ExpectedHeader("SysOp Report - Complete User/Member Profile",
                      "Reporting Last Name, First Name, City, Phone Number") +
           ListFields(a) + a.phone + kEnd +  // 74 columns
           ListFields(b) + b.phone + kEnd + ListFields(n) + n.phone +
           kEnd +                            // the zero bytes are sent as they stand
           ListFields(c) + c.phone + kEnd +  //
           ListFields(e) + e.phone + kEnd +  //
           ListFields(blank) + blank.phone + kEnd},
      {&kSecurityLevelReport,
       {"-1200", "20000"},
       ExpectedHeader("SysOp Report by Security Level(s) -1200 to 20000 ",
                      "Reporting Last Name, First Name, Security Level, City, Phone") +
           a.last + a.first + " 10 " + a.city + a.phone + kEnd +     // 78 columns
           b.last + b.first + " 1500 " + b.city + b.phone + kFull +  // 80 columns
           n.last + n.first + " 0 " + n.city + n.phone + kEnd +
           // 65 columns before the phone number, which no longer fits.
           c.last + c.first + " 20000 " + c.city + kEnd + c.phone + kEnd + e.last + e.first +
           "-1200 " + e.city + e.phone + kFull},  // 32767 is above
      {&kCityReport,
       {"spr"},
       ExpectedHeader("SysOp Report by City Partial Search of SPR",
                      "Reporting Last Name, First Name, City, State, Zip Code") +
           SearchLine(a) + kFull + SearchLine(b) + kFull + SearchLine(n) +
           kEnd},  // zero bytes do not advance the column: no automatic end
      {&kStateReport,
       {"pa"},
       ExpectedHeader("SysOp Report by State Partial Search of PA",
                      "Reporting Last Name, First Name, City, State, Zip Code") +
           SearchLine(a) + kFull + SearchLine(b) + kFull + SearchLine(n) + kEnd + SearchLine(c) +
           kFull},  // "Pa." matches; "Pennsylvani" has the key PE
      {&kZipCodeReport,
       {"19104"},
       ExpectedHeader("SysOp Report by Zip Code Search of 19104",
                      "Reporting Last Name, First Name, City, State, Zip Code") +
           SearchLine(a) + kFull + SearchLine(c) + kFull},  // c: 19104-0001
      {&kMessagesReadReport,
       {"10"},
       ExpectedHeader("SysOp Report by Minimum Number of Messages Read  10 ",
                      "Reporting Last Name, First Name, City, State, Messages Read") +
           StateFields(a) + " 12 " + kEnd + StateFields(c) + " 100 " + kEnd + StateFields(e) +
           " 10 " + kEnd},
      {&kMessagesLeftReport,
       {"-1"},
       ExpectedHeader("SysOp Report by Minimum Number of Messages Left -1 ",
                      "Reporting Last Name, First Name, City, State, Messages Left") +
           StateFields(a) + " 4 " + kEnd + StateFields(b) + " 0 " + kEnd + StateFields(n) + " 2 " +
           kEnd + StateFields(c) + " 50 " + kEnd + StateFields(blank) + " 0 " + kEnd},  // e has -2
      {&kLogonsReport,
       {"25"},
       ExpectedHeader("SysOp Report by Minimum Number of Logons  25 ",
                      "Reporting Last Name, First Name, City, State, Times On") +
           StateFields(a) + " 25 " + kEnd + StateFields(b) + " 123456789 " + kFull},
      {&kUploadsReport,
       {"1"},
       ExpectedHeader("SysOp Report by Minimum Number of Uploads  1 ",
                      "Reporting Last Name, First Name, City, Uploads") +
           ListFields(a) + " 1 " + kEnd + ListFields(b) + " 65536 " + kEnd + ListFields(c) +
           " 40 " + kEnd + ListFields(e) + " 3 " + kEnd},
      {&kDownloadsReport,
       {"-10"},
       ExpectedHeader("SysOp Report by Minimum Number of Downloads -10 ",
                      "Reporting Last Name, First Name, City, Downloads") +
           ListFields(a) + " 12 " + kEnd + ListFields(b) + " 2147483647 " + kEnd + ListFields(e) +
           "-10 " + kEnd + ListFields(blank) + " 0 " + kEnd},
      {&kLostCarriersReport,
       {"2"},
       ExpectedHeader("SysOp Report by Minimum Number of Lost Carriers  2 ",
                      "Reporting Last Name, First Name, City, Times On, Lost Carriers") +
           ListFields(a) + " 25 " + " / " + " 2 " + kEnd +  //
           ListFields(c) + " 7 " + " / " + " 12 " + kEnd},
      {&kBulletinsReadReport,
       {"3"},
       ExpectedHeader("SysOp Report by Minimum Number of Bulletins Read  3 ",
                      "Reporting Last Name, First Name, City, State, Bulletins Read") +
           StateFields(a) + " 3 " + kEnd + StateFields(b) + " 999999999 " + kFull + StateFields(c) +
           " 10 " + kEnd},
  };
}

TEST(ReportRunTest, EveryReportPrintsItsHeaderAndSelectedMembers) {
  const Fixture fixture = test_support::MakeFixture();
  const TempUserFile file(fixture.FileBytes());
  const std::vector<Case> cases = TwelveReports(fixture);
  // A report in the table without a case stops the test here, before anything is printed, so a new
  // report cannot go untested unnoticed.
  for (const ReportDefinition* report : ReportTable()) {
    const auto found =
        std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.report == report; });
    ASSERT_NE(found, cases.end()) << report->name << " has no case";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report->name);
    // A new console for each case starts the printer at column 0 with no bytes and no runs, which
    // the offsets and counts below rely on.
    TestConsole test;
    test_support::SetReportClock(test.clock);
    // The keys are queued beforehand because ReportRun asks its questions and reads the answers
    // within the one call.
    for (const std::string_view answer : c.answers) test.keys.Answer(answer);
    // The key for the wait between the notice and the header.
    test.keys.Type("k");
    ReportRun(test.console, file.path(), *c.report);
    EXPECT_EQ(test.printer.bytes(), c.expected) << Diff(c.expected, test.printer.bytes());
    // A key left over would mean a prompt or the key wait was skipped, which the printed bytes
    // alone would not show.
    EXPECT_EQ(test.keys.left(), 0u);
    EXPECT_EQ(test.printer.runs_ended(), 1);
    // The second value is the number of bytes already printed when the run was named, here 0.
    const std::vector<MemoryPrinterOpener::RunName> names{{std::string(c.report->name), 0}};
    EXPECT_EQ(test.printer.run_names(), names) << "the name comes before the first byte";
  }
}

// Runs two reports on one console and expects the plain concatenation of their separate outputs.
TEST(ReportRunTest, ReportsInARowShareTheContinuousPaper) {
  const Fixture fixture = test_support::MakeFixture();
  const TempUserFile file(fixture.FileBytes());
  const std::vector<Case> cases = TwelveReports(fixture);
  // Positions in the list of TwelveReports; the two assertions below catch a reordering before
  // wrong expectations are compared.
  const Case& logons = cases[7];
  const Case& zip = cases[4];
  ASSERT_EQ(logons.report, &kLogonsReport);
  ASSERT_EQ(zip.report, &kZipCodeReport);

  TestConsole test;
  test_support::SetReportClock(test.clock);
  AnswerReport(test.keys, {"25"});
  AnswerReport(test.keys, {"19104"});
  ReportRun(test.console, file.path(), kLogonsReport);
  ReportRun(test.console, file.path(), kZipCodeReport);
  // No count, closing line or form feed: the second banner follows the last member line.
  const std::string expected = logons.expected + zip.expected;
  EXPECT_EQ(test.printer.bytes(), expected) << Diff(expected, test.printer.bytes());
  // The printer is opened once and stays open between reports, while each report still counts as a
  // run of its own.
  EXPECT_EQ(test.printer.opens(), 1);
  EXPECT_EQ(test.printer.runs_ended(), 2);
  // The second run is named after all bytes of the first, so its offset equals the length of the
  // first report.
  const std::vector<MemoryPrinterOpener::RunName> names{{"LogonsReport", 0},
                                                        {"ZipCodeReport", logons.expected.size()}};
  EXPECT_EQ(test.printer.run_names(), names);
}

// The banner has 51 characters and the paper 80 columns, so the number of columns already used
// decides where line ends fall: 20 + 51 = 71 leaves room and needs only the banner's own line end.
TEST(ReportRunTest, ABannerContinuesALineLeftOpen) {
  struct OpenLine {
    int columns;
    std::string expected_start;
  };
  const std::string banner = "Ardolin RollbookManager Copyright (C) 2026 Ardolin.";
  const std::vector<OpenLine> lines = {
      {20, std::string(20, 'x') + banner + "\r\n"},
      // 29 + 51 = 80 fits exactly: the automatic line end, then the banner's own.
      {29, std::string(29, 'x') + banner + "\r\n\r\n"},
      {30, std::string(30, 'x') + "\r\n" + banner + "\r\n"},  // 81: a line end comes first
  };
  const TempUserFile file("");
  for (const OpenLine& line : lines) {
    SCOPED_TRACE(line.columns);
    TestConsole test;
    test_support::SetReportClock(test.clock);
    test.console.ToPrinter();
    // kKeepLine leaves the printer in the middle of a line, the state an earlier print statement
    // without a line end would leave behind.
    test.console.PrintText(std::string(static_cast<std::size_t>(line.columns), 'x'),
                           Ending::kKeepLine);
    test.console.EndStatement();
    AnswerReport(test.keys, {"1"});
    ReportRun(test.console, file.path(), kCompleteListReport);
    // Drops the banner and its two-byte line end, 53 bytes, because expected_start already holds
    // them with the line ends of each case.
    const std::string after_banner =
        ExpectedHeader("SysOp Report - Complete User/Member Profile",
                       "Reporting Last Name, First Name, City, Phone Number")
            .substr(banner.size() + 2);
    const std::string expected = line.expected_start + after_banner;
    EXPECT_EQ(test.printer.bytes(), expected) << Diff(expected, test.printer.bytes());
  }
}

// Checks that ReportRun passes on a printer failure and a file failure instead of handling them
// itself.
TEST(ReportRunTest, FailuresReachTheCaller) {
  const Fixture fixture = test_support::MakeFixture();
  const TempUserFile file(fixture.FileBytes());
  {
    TestConsole test;
    test.printer.FailOpen("Device timeout");
    AnswerReport(test.keys, {"25"});
    // The failure is caught by hand, as its message is checked too; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
      ReportRun(test.console, file.path(), kLogonsReport);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "Device timeout");
    }
  }
  {
    // The header is on paper before the user file is opened.
    TestConsole test;
    test_support::SetReportClock(test.clock);
    AnswerReport(test.keys, {"1"});
    // The directory "missing" does not exist beside the fixture file, so opening the user file
    // fails.
    EXPECT_THROW(ReportRun(test.console, file.path().parent_path() / "missing" / "USERS.DAT",
                           kCompleteListReport),
                 Failure);
    const std::string header =
        ExpectedHeader("SysOp Report - Complete User/Member Profile",
                       "Reporting Last Name, First Name, City, Phone Number");
    // Exactly the header and nothing more: the failure neither takes back what was printed nor
    // adds to it.
    EXPECT_EQ(test.printer.bytes(), header) << Diff(header, test.printer.bytes());
  }
}

// A clock that has moved on by the time it is read again: the first reading, then `later`.
class MovingClock : public Clock {
 public:
  MovingClock(LocalTime first, LocalTime later) : first_(first), later_(later) {}
  // The post-increment makes only the very first call return first_. The counter is mutable
  // because Now() is const.
  LocalTime Now() const override { return readings_++ == 0 ? first_ : later_; }
  std::chrono::milliseconds Steady() const override { return {}; }

 private:
  LocalTime first_;
  LocalTime later_;
  mutable int readings_ = 0;
};

// Calls ReportHeader directly, without prompts or a user file, and compares the whole header so
// that the date line is checked in its place.
TEST(ReportRunTest, TheDateLineTakesDateAndTimeFromOneRoundedMoment) {
  struct Moment {
    LocalTime first;
    LocalTime later;
    std::string date_line;
  };
  // The seventh value rounds the second, upwards from 50. In the first row 70 carries through
  // minute, hour, day, month and year. In the last row 40 rounds down; a date from the first
  // reading with a time from the second would give 12-31-2001 at 00:00:00.
  const std::vector<Moment> moments = {
      {{2001, 12, 31, 23, 59, 59, 70}, {2002, 1, 1, 0, 0, 0, 10}, "01-01-2002 at 00:00:00"},
      {{2001, 3, 5, 9, 5, 7, 50}, {2001, 3, 5, 9, 5, 8, 0}, "03-05-2001 at 09:05:08"},
      // The clock passes midnight between two readings: only the first counts.
      {{2001, 12, 31, 23, 59, 59, 40}, {2002, 1, 1, 0, 0, 0, 40}, "12-31-2001 at 23:59:59"},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.date_line);
    test_support::FakeClock steady_clock;
    // The keys get a separate clock, so they cannot use up the one reading of MovingClock that
    // returns the first moment.
    test_support::ScriptedKeys keys{steady_clock};
    test_support::MemoryPrinterOpener printer;
    test_support::NoDisplay display;
    const MovingClock clock(moment.first, moment.later);
    Console console(display, keys, clock, printer, true);
    const std::vector<TitleItem> title = {std::string("Title")};
    ReportHeader(console, title, "Reporting Legend");
    // The rule is 51 tildes, as long as the banner above it.
    const std::string expected =
        "Ardolin RollbookManager Copyright (C) 2026 Ardolin.\r\n" + std::string(51, '~') +
        "\r\nTitle\r\nReporting Legend\r\nReport Date " + moment.date_line + "\r\n\r\n";
    EXPECT_EQ(printer.bytes(), expected) << Diff(expected, printer.bytes());
  }
}

}  // namespace
}  // namespace rollbook
