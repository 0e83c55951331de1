/*
 * Runs parsed command lines through RunCommand in memory, with a printer that keeps its bytes and
 * a string that collects standard output. For printing, the reference is the menu code itself: the
 * same answers are queued as keys on a test console, and both printers must hold the same bytes.
 * Table output is compared with literal CSV, and the failure cases check the status, the error
 * line and what reached the printer.
 */
#include "commands/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "labels/label_run.h"
#include "labels/label_templates.h"
#include "test_support/linked_outputs.h"
#include "test_support/report_fixture.h"

namespace rollbook {
namespace {

using test_support::Diff;
using test_support::LinkedOutputs;
using test_support::MemoryPrinterOpener;
using test_support::TempFolder;
using test_support::TempUserFile;
using test_support::TestConsole;

// One run both ways: the answers typed at the menus' prompts, and the command's arguments.
struct BothWays {
  // Left empty in the templates' cases, which queue their single answer themselves.
  std::vector<std::string_view> answers;
  std::vector<std::string_view> arguments;
};

// Arguments the command line answers with a message instead of a run are recorded as a test
// failure, and the caller goes on with a default CommandRun.
CommandRun Parsed(const std::vector<std::string_view>& arguments) {
  const CommandLine line = ReadCommandLine(arguments, nullptr);
  if (const auto* answer = std::get_if<CommandLineAnswer>(&line.action)) {
    ADD_FAILURE() << answer->to_standard_error;
  }
  if (const auto* run = std::get_if<CommandRun>(&line.action)) return *run;
  return {};
}

// What the command prints into memory on the fixture's user file, at the report clock.
std::string CommandBytes(const CommandRun& command, const std::filesystem::path& user_file) {
  // The menus' console is set to the same clock, so that whatever is printed from the time agrees
  // on both sides.
  test_support::FakeClock clock;
  test_support::SetReportClock(clock);
  MemoryPrinterOpener printer;
  std::string out;
  const CommandEnd end = RunCommand(command, user_file, printer, LinkedOutputs().makers(), clock,
                                    [&](std::string_view bytes) { out += bytes; });
  // These checks do not stop the function: it returns a value, which the fatal ASSERT forms do not
  // allow, and the bytes printed so far still help to explain a failure.
  EXPECT_EQ(end.status, 0) << end.error;
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(out, "") << "a printing command writes nothing on standard output";
  return printer.bytes();
}

// The in-memory half of the check that a command prints what the menus print; the built program
// is checked the same way in tests/commands_end_to_end_test.cpp.
TEST(RunCommandTest, EveryReportPrintsTheMenuRunsBytes) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  // Each pair must ask for the same selection in both ways. The negative values, such as -1200
  // after --from, also show that a leading minus is read as part of a number and not as an option.
  const std::vector<std::pair<const ReportDefinition*, BothWays>> cases = {
      {&kCompleteListReport, {{"1"}, {"report", "complete"}}},
      {&kSecurityLevelReport,
       {{"-1200", "20000"}, {"report", "security", "--from", "-1200", "--to", "20000"}}},
      {&kCityReport, {{"spr"}, {"report", "city", "--text", "spr"}}},
      {&kStateReport, {{"pa"}, {"report", "state", "--text", "pa"}}},
      {&kZipCodeReport, {{"19104"}, {"report", "zip", "--text", "19104"}}},
      {&kMessagesReadReport, {{"10"}, {"report", "messages-read", "--minimum", "10"}}},
      {&kMessagesLeftReport, {{"-1"}, {"report", "messages-left", "--minimum", "-1"}}},
      {&kLogonsReport, {{"25"}, {"report", "logons", "--minimum", "25"}}},
      {&kUploadsReport, {{"1"}, {"report", "uploads", "--minimum", "1"}}},
      {&kDownloadsReport, {{"-10"}, {"report", "downloads", "--minimum", "-10"}}},
      {&kLostCarriersReport, {{"2"}, {"report", "lost-carriers", "--minimum", "2"}}},
      {&kBulletinsReadReport, {{"3"}, {"report", "bulletins-read", "--minimum", "3"}}},
  };
  // Keeps the list complete: a new report in the table needs its own case here.
  ASSERT_EQ(cases.size(), ReportTable().size());
  for (const auto& [report, run] : cases) {
    SCOPED_TRACE(report->name);
    // A new console for each report, so that its printer holds the bytes of this run alone.
    TestConsole menus;
    test_support::SetReportClock(menus.clock);
    test_support::AnswerReport(menus.keys, run.answers);
    ReportRun(menus.console, file.path(), *report);
    const std::string command = CommandBytes(Parsed(run.arguments), file.path());
    // Equal bytes would prove little if both sides printed nothing, so the output must also have
    // some length.
    EXPECT_GT(command.size(), 400u) << "a header and members";
    EXPECT_EQ(command, menus.printer.bytes()) << Diff(menus.printer.bytes(), command);
  }
}

TEST(RunCommandTest, LabelsAndTemplatesPrintTheMenuRunsBytes) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  // A first label run in the menus uses the spacing of 3, the command's default.
  TestConsole labels;
  // Only the two ends of the range are queued; the spacing comes from the default LabelSpacing
  // below, and the command is given no --spacing either.
  labels.keys.Answer("-1200").Answer("1500");
  LabelSpacing spacing;
  SecurityLabels(labels.console, file.path(), spacing);
  const std::string command =
      CommandBytes(Parsed({"labels", "--from", "-1200", "--to", "1500"}), file.path());
  EXPECT_EQ(command, labels.printer.bytes()) << Diff(labels.printer.bytes(), command);

  // The templates' prompt takes a negative answer for no empty lines, the command 0.
  for (const auto& [answer, arguments] : std::vector<std::pair<std::string_view, BothWays>>{
           {"", {{}, {"templates"}}},
           {"6", {{}, {"templates", "--spacing", "6"}}},
           {"-1", {{}, {"templates", "--spacing", "0"}}},
       }) {
    SCOPED_TRACE(answer);
    TestConsole templates;
    // An empty answer keeps the default spacing, which the command uses when --spacing is left
    // out.
    templates.keys.Answer(answer);
    // Made anew for each case, so that the 6 of one cannot become the default of the next.
    LabelSpacing kept;
    LabelTemplates(templates.console, kept);
    const std::string printed = CommandBytes(Parsed(arguments.arguments), file.path());
    EXPECT_EQ(printed, templates.printer.bytes()) << Diff(templates.printer.bytes(), printed);
  }
}

TEST(RunCommandTest, AMissingUserFileIsAFailureAndIsNotCreated) {
  const TempFolder folder;
  // The folder is new and empty, so the file's absence is certain and a file found there
  // afterwards was made by the command.
  const std::filesystem::path user_file = folder.path() / "USERS.DAT";
  // A printed report, a table, labels and templates all fail alike, because RunCommand opens the
  // user file once before it chooses between printing and a table. The templates print no member
  // and still need the file.
  for (const auto& arguments :
       std::vector<std::vector<std::string_view>>{{"report", "complete"},
                                                  {"report", "complete", "--csv"},
                                                  {"labels", "--from", "1", "--to", "2"},
                                                  {"templates"}}) {
    SCOPED_TRACE(arguments[0]);
    test_support::FakeClock clock;
    MemoryPrinterOpener printer;
    std::string out;
    const CommandEnd end =
        RunCommand(Parsed(arguments), user_file, printer, LinkedOutputs().makers(), clock,
                   [&](std::string_view bytes) { out += bytes; });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.error, "rollbook: " + user_file.string() + ": No such file or directory\n");
    EXPECT_EQ(out, "");
    // The failure comes before any printing, so the printer is not opened even once.
    EXPECT_EQ(printer.opens(), 0);
    EXPECT_FALSE(std::filesystem::exists(user_file));
  }
}

TEST(RunCommandTest, AnEmptyUserFilePrintsTheHeaderAlone) {
  const TempUserFile file("");
  // With no records the minimum of 0 selects nobody, and the report is its header and no member
  // lines.
  EXPECT_EQ(CommandBytes(Parsed({"report", "logons", "--minimum", "0"}), file.path()),
            test_support::ExpectedHeader("SysOp Report by Minimum Number of Logons  0 ",
                                         "Reporting Last Name, First Name, City, State, Times On"));
  // Labels have no header, so no members means no bytes at all. The range spans all 16-bit values,
  // which leaves the empty file as the only reason.
  EXPECT_EQ(CommandBytes(Parsed({"labels", "--from", "-32768", "--to", "32767"}), file.path()), "");
}

TEST(RunCommandTest, APrinterFailureEndsWithOneAndKeepsWhatWasPrinted) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  test_support::FakeClock clock;
  MemoryPrinterOpener printer;
  // The report is longer than 200 bytes, so the failure falls in the middle of the printing.
  printer.FailAfter(200, "Device fault");
  const CommandEnd end = RunCommand(Parsed({"report", "complete"}), file.path(), printer,
                                    LinkedOutputs().makers(), clock, [](std::string_view) {});
  EXPECT_EQ(end.status, 1);
  // The printer's reason follows the program's name on one line.
  EXPECT_EQ(end.error, "rollbook: Device fault\n");
  // What was printed before the failure is not taken back.
  EXPECT_GE(printer.bytes().size(), 200u);
}

TEST(RunCommandTest, CsvHasTheMemberLinesColumnsAndOneRowPerSelectedMember) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  struct Case {
    std::vector<std::string_view> arguments;
    std::string csv;
  };
  // The limits are inclusive: Adams with 2 lost carriers passes a minimum of 2, and the levels
  // 1500 and 20000 both pass a range from 1500 to 20000. A member without a name still gets a row,
  // as ",,,,0" shows. The last case selects nobody between 2 and 9 and must still write the
  // header.
  const Case cases[] = {
      {{"report", "lost-carriers", "--minimum", "2", "--csv"},
       "Last Name,First Name,City,Times On,Lost Carriers\r\n"
       "Adams,Alice,Springfield,25,2\r\n"
       "Cho,Dana,Philadelphia,7,12\r\n"},
      {{"report", "security", "--from", "1500", "--to", "20000", "--csv"},
       "Last Name,First Name,Security Level,City,Phone Number\r\n"
       "Bartholomew-Kent,Maximilianus Jon,1500,SPRINGFIELD,217-555-0199\r\n"
       "Cho,Dana,20000,Philadelphia,610-555-0142\r\n"},
      // The zero bytes of a name are left out; counters are plain decimals, negative ones too.
      {{"report", "messages-read", "--minimum", "-5", "--csv"},
       "Last Name,First Name,City,State,Messages Read\r\n"
       "Adams,Alice,Springfield,PA,12\r\n"
       "Bartholomew-Kent,Maximilianus Jon,SPRINGFIELD,Pa,3\r\n"
       "Null,,springfield,pa,-5\r\n"
       "Cho,Dana,Philadelphia,Pa.,100\r\n"
       "Evans,Eve,Pittsburgh,Pennsylvani,10\r\n"
       ",,,,0\r\n"},
      {{"report", "zip", "--text", "19104", "--csv"},
       "Last Name,First Name,City,State,Zip Code\r\n"
       "Adams,Alice,Springfield,PA,19104\r\n"
       "Cho,Dana,Philadelphia,Pa.,19104-0001\r\n"},
      {{"labels", "--from", "-1200", "--to", "10", "--csv"},
       "First Name,Last Name,Street Address,City,State,Zip Code\r\n"
       "Alice,Adams,,Springfield,PA,19104\r\n"
       ",Null,,springfield,pa,AB1C2\r\n"
       "Eve,Evans,,Pittsburgh,Pennsylvani,15213\r\n"},
      {{"labels", "--from", "2", "--to", "9", "--csv"},
       "First Name,Last Name,Street Address,City,State,Zip Code\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    test_support::FakeClock clock;
    // The printer and the collected text are new for each case, so neither the count of opens nor
    // the CSV carries over.
    MemoryPrinterOpener printer;
    std::string out;
    const CommandEnd end =
        RunCommand(Parsed(c.arguments), file.path(), printer, LinkedOutputs().makers(), clock,
                   [&](std::string_view bytes) { out += bytes; });
    EXPECT_EQ(end.status, 0) << end.error;
    // The whole text is compared, so the header, the order of the rows and each CR LF count too.
    EXPECT_EQ(out, c.csv);
    EXPECT_EQ(printer.opens(), 0) << "nothing goes to the printer";
  }
}

}  // namespace
}  // namespace rollbook
