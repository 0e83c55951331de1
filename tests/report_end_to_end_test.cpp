#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/clock.h"
#include "test_support/end_to_end/operator_steps.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::AwaitRow;
using test_support::GoldenRows;
using test_support::PrinterBytes;
using test_support::PrinterToFile;
using test_support::QuitFromMainMenu;
using test_support::ReportMenuRows;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::ToMainMenu;
using test_support::UnderHeader;
using test_support::VtermSession;

// `text` filled with blanks to `width`, as the record holds it.
std::string Field(std::string_view text, std::size_t width) {
  std::string field(text);
  field.resize(width, ' ');
  return field;
}

// Four members: two with a state of MN in different letter case, the logons of one equal to
// the minimum asked and of one with nine digits, which fills the 80 printer columns.
std::string Members() {
  return UserFileBytes({
      RecordBuilder()
          .LastName("BERG")
          .FirstName("ANNA")
          .City("DULUTH")
          .State("MN")
          .ZipCode("55802")
          .TimesOn(25),
      RecordBuilder()
          .LastName("DIAZ")
          .FirstName("CARL")
          .City("EL PASO")
          .State("TX")
          .ZipCode("79901")
          .TimesOn(24),
      RecordBuilder()
          .LastName("FINN")
          .FirstName("EVA")
          .City("MANKATO")
          .State("Mn")
          .ZipCode("56001-4411")
          .TimesOn(123456789),
      RecordBuilder()
          .LastName("GRAY")
          .FirstName("HAL")
          .City("DETROIT")
          .State("MI")
          .ZipCode("48201")
          .TimesOn(900),
  });
}

// The start of a printed member line: last name, first name, city and state at their widths.
std::string NameCityState(std::string_view last, std::string_view first, std::string_view city,
                          std::string_view state) {
  return Field(last, 16) + Field(first, 16) + Field(city, 26) + Field(state, 11);
}

// The six header lines on paper, the date and time masked.
std::string Header(std::string_view title, std::string_view legend) {
  std::string bytes;
  const std::string_view banner = "Ardolin RollbookManager Copyright (C) 2026 Ardolin.";
  const std::string_view rule = "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";
  for (const std::string_view line : {banner, rule, title, legend}) {
    bytes += std::string(line) + "\r\n";
  }
  bytes += "Report Date " + std::string(test_support::kDateMark) + " at " +
           std::string(test_support::kTimeMark) + "\r\n";
  return bytes + "\r\n";
}

std::string LogonsReportBytes() {
  return Header("SysOp Report by Minimum Number of Logons  25 ",
                "Reporting Last Name, First Name, City, State, Times On") +
         NameCityState("BERG", "ANNA", "DULUTH", "MN") + " 25 \r\n" +
         // 80 characters: the printer ends the line itself, then the line end adds an empty one.
         NameCityState("FINN", "EVA", "MANKATO", "Mn") + " 123456789 \r\n\r\n" +
         NameCityState("GRAY", "HAL", "DETROIT", "MI") + " 900 \r\n";
}

std::string StateReportBytes() {
  return Header("SysOp Report by State Partial Search of MN",
                "Reporting Last Name, First Name, City, State, Zip Code") +
         NameCityState("BERG", "ANNA", "DULUTH", "MN") + Field("55802", 11) + "\r\n\r\n" +
         NameCityState("FINN", "EVA", "MANKATO", "Mn") + Field("56001-4411", 11) + "\r\n\r\n";
}

// Waits for the report menu drawn again after a report, and checks it whole.
void ExpectReportMenu(VtermSession& session) {
  ASSERT_NO_FATAL_FAILURE(
      AwaitRow(session, 8, At(17, " 1. Print Report as ENTIRE User/Member List")));
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 23, At(17, "Choose 1-13 >")));
  EXPECT_TRUE(SameScreen(ScreenOf(ReportMenuRows()), session.Text()));
  EXPECT_EQ(session.Cursor(), std::make_pair(23, 31));
}

// The printer notice and key prompt of a report whose answers end on row `answer_row`.
void AddNotice(GoldenRows& rows, int answer_row) {
  rows.push_back(
      {answer_row + 2, "Place your PRINTER ON LINE.  Data will be processed approximately"});
  rows.push_back(
      {answer_row + 3, "3-10 seconds AFTER returning to the MENU,  so please be  patient!"});
  rows.push_back({answer_row + 6, At(27, "< hit any key to continue >")});
}

// Runs the logons report with the minimum 25 from the report menu.
void RunLogonsReport(VtermSession& session) {
  session.SendKeys("8\r");
  const std::string prompt = "Enter minimum number of logons to report >";
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 9, prompt));
  GoldenRows rows = UnderHeader({{8, "(Enter 0 to quit at any prompt)"}, {9, prompt}});
  EXPECT_TRUE(SameScreen(ScreenOf(rows), session.Text()));
  // The answer is typed right after the prompt's closing blank.
  EXPECT_EQ(session.Cursor(), std::make_pair(9, static_cast<int>(prompt.size()) + 2));

  session.SendKeys("25\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 15, At(27, "< hit any key to continue >")));
  rows.push_back({9, prompt + " 25"});
  AddNotice(rows, 9);
  EXPECT_TRUE(SameScreen(ScreenOf(rows), session.Text()));
  session.SendKeys("x");
  ASSERT_NO_FATAL_FAILURE(ExpectReportMenu(session));
}

// Runs the state report for "mn" from the report menu.
void RunStateReport(VtermSession& session) {
  session.SendKeys("4\r");
  const std::string prompt = "Enter First 2 Characters of State to Search >";
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 12, prompt));
  GoldenRows rows = UnderHeader({
      {8, "(Enter 0 to quit at any prompt)"},
      {9, "Note: You may have to run this report twice i.e. PA and PE"},
      {10, "to get all of the Pennsylvania users."},
      {12, prompt},
  });
  EXPECT_TRUE(SameScreen(ScreenOf(rows), session.Text()));

  session.SendKeys("mn\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 18, At(27, "< hit any key to continue >")));
  // The answer stands as typed; only the printed title is upper-cased.
  rows.push_back({12, prompt + " mn"});
  AddNotice(rows, 12);
  EXPECT_TRUE(SameScreen(ScreenOf(rows), session.Text()));
  session.SendKeys("\r");
  ASSERT_NO_FATAL_FAILURE(ExpectReportMenu(session));
}

void ToReportMenu(VtermSession& session) {
  ASSERT_NO_FATAL_FAILURE(ToMainMenu(session));
  session.SendKeys("1\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 23, At(17, "Choose 1-13 >")));
  EXPECT_TRUE(SameScreen(ScreenOf(ReportMenuRows()), session.Text()));
}

void BackToMainMenu(VtermSession& session) {
  session.SendKeys("13\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 21, At(25, "Choose 1-7 >")));
}

TEST(ReportEndToEndTest, TwoReportsFollowEachOtherOnContinuousPaper) {
  VtermSession session(25, 80, Members(), "xterm-256color", PrinterToFile());
  const std::string date_before = DateText(SystemClock().Now());
  ASSERT_NO_FATAL_FAILURE(ToReportMenu(session));
  EXPECT_FALSE(PrinterBytes(session).has_value()) << "the printer is opened by its first byte";

  ASSERT_NO_FATAL_FAILURE(RunLogonsReport(session));
  const std::optional<std::string> first = PrinterBytes(session);
  ASSERT_TRUE(first.has_value()) << "no printer file after the logons report";
  EXPECT_EQ(test_support::MaskReportDates(*first), LogonsReportBytes());

  ASSERT_NO_FATAL_FAILURE(RunStateReport(session));
  const std::optional<std::string> both = PrinterBytes(session);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(test_support::MaskReportDates(*both), LogonsReportBytes() + StateReportBytes());

  // The real clock runs: each header carries the date of the day it was printed on.
  const std::string date_after = DateText(SystemClock().Now());
  const std::vector<std::string> dates = test_support::ReportDates(*both);
  EXPECT_EQ(dates.size(), 2u);
  for (const std::string& date : dates) {
    EXPECT_TRUE(date == date_before || date == date_after) << date;
  }

  ASSERT_NO_FATAL_FAILURE(BackToMainMenu(session));
  QuitFromMainMenu(session);
  EXPECT_EQ(PrinterBytes(session), both) << "nothing more is printed at the end";
}

TEST(ReportEndToEndTest, APrinterFileTakenAwayBetweenReportsIsMadeAfresh) {
  // The operator collects each report by moving the file away: removed, or renamed.
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed" : "removed");
    VtermSession session(25, 80, Members(), "xterm-256color", PrinterToFile());
    const auto printer = session.directory() / test_support::kPrinterFile;
    const auto collected = session.directory() / "first-report.txt";
    ASSERT_NO_FATAL_FAILURE(ToReportMenu(session));
    ASSERT_NO_FATAL_FAILURE(RunLogonsReport(session));
    if (renamed) {
      std::filesystem::rename(printer, collected);
    } else {
      std::filesystem::remove(printer);
    }
    ASSERT_NO_FATAL_FAILURE(RunStateReport(session));
    const std::optional<std::string> second = PrinterBytes(session);
    ASSERT_TRUE(second.has_value()) << "the second report went into the file taken away";
    EXPECT_EQ(test_support::MaskReportDates(*second), StateReportBytes());
    if (renamed) {
      std::ifstream in(collected, std::ios::binary);
      const std::string first{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(test_support::MaskReportDates(first), LogonsReportBytes());
    }
    ASSERT_NO_FATAL_FAILURE(BackToMainMenu(session));
    QuitFromMainMenu(session);
  }
}

TEST(ReportEndToEndTest, MinimumAboveMaximumPrintsNothingAndTheKeyReachesTheMenu) {
  VtermSession session(25, 80, Members(), "xterm-256color", PrinterToFile());
  ASSERT_NO_FATAL_FAILURE(ToReportMenu(session));
  session.SendKeys("2\r");
  const std::string minimum = "Enter minimum security level to report >";
  const std::string maximum = "Enter maximum security level to report >";
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 9, minimum));
  session.SendKeys("20\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 10, maximum));
  session.SendKeys("10\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 11, "ERROR IN MAXIMUM ENTRY"));
  EXPECT_TRUE(SameScreen(ScreenOf(UnderHeader({
                             {8, "(Enter 0 to quit at any prompt)"},
                             {9, minimum + " 20"},
                             {10, maximum + " 10"},
                             {11, "ERROR IN MAXIMUM ENTRY"},
                         })),
                         session.Text()));

  // Keys typed during the pause end it and become the report menu's answer.
  session.SendKeys("13");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 23, At(17, "Choose 1-13 > 13")));
  EXPECT_EQ(session.Row(8), At(17, " 1. Print Report as ENTIRE User/Member List"));
  session.SendKeys("\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 21, At(25, "Choose 1-7 >")));
  QuitFromMainMenu(session);
  EXPECT_FALSE(std::filesystem::exists(session.directory() / test_support::kPrinterFile))
      << "the refused range printed " << PrinterBytes(session).value_or("");
}

}  // namespace
}  // namespace rollbook
