/*
 * Runs whole command lines against a temporary user file of five members and checks the order in
 * which they come out. RunOn takes the arguments through ReadCommandLine and RunCommand and
 * gathers the CSV and the printed bytes. The export is checked by its record numbers, reports and
 * labels by where names and zip codes stand in the print. The last test checks the sort names
 * without running a command.
 */
#include "commands/member_order.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/run_command.h"
#include "test_support/linked_outputs.h"
#include "test_support/report_fixture.h"

namespace rollbook {
namespace {

using test_support::LinkedOutputs;
using test_support::MemoryPrinterOpener;
using test_support::TempUserFile;

// The first name is the same for all, so the members differ in just the four fields that the tests
// sort or select by.
RecordBuilder Member(std::string_view last, std::string_view zip, std::int32_t times_on,
                     std::int16_t level) {
  RecordBuilder record;
  record.FirstName("A").LastName(last).ZipCode(zip).TimesOn(times_on).SecurityLevel(level);
  return record;
}

// Five members whose keys tie and differ in every way that matters: letter case, numbers of
// other lengths, negative counts, blanks against letters.
const std::vector<RecordBuilder>& Members() {
  // The numbers at the line ends are the record numbers that the tests expect, so moving or
  // inserting a member changes the expected lists.
  static const std::vector<RecordBuilder> members{
      Member("smith", "19104", 10, 5),     // 1
      Member("Adams", "02134", 9, 5),      // 2
      Member("SMITH", "19104", -3, 7),     // 3
      Member("Smithers", "9021", 100, 5),  // 4
      Member("adams", "02134", 9, 6),      // 5
  };
  return members;
}

// Text output arrives in `out` and printer output in `printed`; a test reads the one its command
// writes to.
struct Ran {
  CommandEnd end;
  std::string out;
  std::string printed;
};

Ran RunOn(const std::vector<std::string_view>& arguments, const std::filesystem::path& file) {
  const CommandLine line = ReadCommandLine(arguments, nullptr);
  const auto* run = std::get_if<CommandRun>(&line.action);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one. The empty result below ends the run instead.
  EXPECT_NE(run, nullptr);
  if (run == nullptr) return {};
  test_support::FakeClock clock;
  test_support::SetReportClock(clock);
  MemoryPrinterOpener printer;
  Ran ran;
  ran.end = RunCommand(*run, file, printer, LinkedOutputs().makers(), clock,
                       [&](std::string_view bytes) { ran.out += bytes; });
  ran.printed = printer.bytes();
  return ran;
}

// The Record column of the export's CSV, row by row.
std::vector<int> RecordColumn(const std::string& csv) {
  // The record number is the first field of a row, so cutting at the first comma is enough,
  // whatever quoting the later fields need.
  std::vector<int> numbers;
  std::istringstream rows(csv);
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) numbers.push_back(std::stoi(row.substr(0, row.find(','))));
  return numbers;
}

// A stable sort in both directions: members of equal keys keep their file order; text is
// compared with a to z folded, numbers as numbers.
TEST(MemberOrderTest, TheExportTakesTheMembersInTheOrderAsked) {
  const TempUserFile file(UserFileBytes(Members()));
  struct Case {
    std::vector<std::string_view> sort;
    std::vector<int> records;
  };
  // Zip codes are text: "9021" follows "19104" because 9 is above 1. Among the last names, records
  // 1 and 3 are equal once folded and come before Smithers, as a blank sorts below a letter. Times
  // on are numbers, giving -3, 9, 9, 10, 100. In reverse the groups swap but their members do not:
  // 2, 5, 1, 3, 4 becomes 4, 1, 3, 2, 5.
  const Case cases[] = {
      {{}, {1, 2, 3, 4, 5}},
      {{"--sort", "zip-code"}, {2, 5, 1, 3, 4}},
      {{"--sort", "zip-code", "--reverse"}, {4, 1, 3, 2, 5}},
      {{"--sort", "last-name"}, {2, 5, 1, 3, 4}},
      {{"--sort", "last-name", "--reverse"}, {4, 1, 3, 2, 5}},
      {{"--sort", "times-on"}, {3, 2, 5, 1, 4}},
      {{"--sort", "times-on", "--reverse"}, {4, 1, 2, 5, 3}},
      {{"--sort", "security-level", "--reverse"}, {3, 5, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> arguments{"export", "--csv"};
    arguments.insert(arguments.end(), c.sort.begin(), c.sort.end());
    SCOPED_TRACE(c.sort.empty() ? "file order"
                                : std::string(c.sort[1]) + (c.sort.size() > 2 ? " reversed" : ""));
    const Ran ran = RunOn(arguments, file.path());
    EXPECT_EQ(ran.end.status, 0) << ran.end.standard_error;
    EXPECT_EQ(RecordColumn(ran.out), c.records) << ran.out;
  }
}

// A printed report and the labels take the same order; the selection still holds.
TEST(MemberOrderTest, PrintedReportsAndLabelsTakeTheOrderAndKeepTheirSelection) {
  const TempUserFile file(UserFileBytes(Members()));
  // A minimum of 9 leaves out record 3 with its count of -3; the others should print as 100, 10,
  // 9, 9.
  const Ran logons =
      RunOn({"report", "logons", "--minimum", "9", "--sort", "times-on", "--reverse", "-p", "-"},
            file.path());
  EXPECT_EQ(logons.end.status, 0) << logons.end.standard_error;
  const std::string& printed = logons.printed;
  // find() tells upper from lower case, which keeps the two Adams members apart and SMITH apart
  // from smith.
  const std::size_t smithers = printed.find("Smithers");
  const std::size_t smith = printed.find("smith ");
  const std::size_t adams = printed.find("Adams");
  const std::size_t lower_adams = printed.find("adams");
  ASSERT_NE(smithers, std::string::npos) << printed;
  EXPECT_LT(smithers, smith);
  EXPECT_LT(smith, adams);
  EXPECT_LT(adams, lower_adams) << "equal counts keep their file order";
  EXPECT_EQ(printed.find("SMITH"), std::string::npos) << "below the minimum";

  // Levels 5 to 6 leave out record 3 at level 7, so one 19104 remains, between the two labels with
  // 02134 and the one with 9021.
  const Ran labels =
      RunOn({"labels", "--from", "5", "--to", "6", "--sort", "zip-code", "-p", "-"}, file.path());
  EXPECT_EQ(labels.end.status, 0) << labels.end.standard_error;
  const std::size_t first = labels.printed.find("02134");
  // Both Adams members share this zip code, so the second search starts past the first hit.
  const std::size_t second = labels.printed.find("02134", first + 1);
  const std::size_t third = labels.printed.find("19104");
  const std::size_t last = labels.printed.find("9021");
  ASSERT_NE(second, std::string::npos) << labels.printed;
  EXPECT_LT(second, third);
  EXPECT_LT(third, last);
  EXPECT_LT(labels.printed.find("Adams"), labels.printed.find("adams"));
}

TEST(MemberOrderTest, TheSortNamesAreTheExportNamesInLowerCaseWithDashes) {
  EXPECT_EQ(SortName(kZipCodeField), "zip-code");
  EXPECT_EQ(SortName(kTimesOnField), "times-on");
  EXPECT_EQ(SortName(kCityField), "city");
  for (const MemberField& field : MemberFields()) {
    // Compares addresses: the lookup must return the entry of the table itself. Two fields with
    // the same sort name would fail here, since the first one would be found for both.
    EXPECT_EQ(FieldOfSortName(SortName(field)), &field) << field.name;
  }
  // The lookup wants the exact sort name, so the export's own spelling is not found. "record" is a
  // column of the export but not a member field.
  EXPECT_EQ(FieldOfSortName("Zip Code"), nullptr);
  EXPECT_EQ(FieldOfSortName("record"), nullptr);
}

}  // namespace
}  // namespace rollbook
