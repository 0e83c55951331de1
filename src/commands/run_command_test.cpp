/*
 * Runs whole commands in memory, from their arguments through the parser to RunCommand, on user
 * files made for the test. The first tests run the menus and the command on one file with clocks
 * set alike, and compare the bytes that reach the two printers. The later ones look at the command
 * alone: its exit status, its lines for standard error, what it writes on standard output and what
 * it prints. Output is caught by a memory printer and by a sink that appends to a string, so a
 * test can also tell that a command used the one and not the other.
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
  // Given in the order of the prompts, such as the lower and then the upper security level.
  std::vector<std::string_view> answers;
  std::vector<std::string_view> arguments;
};

// Arguments that the parser answers itself, instead of giving a run, are a mistake in the test:
// the failure is recorded with the parser's text, and a default run is returned because a function
// with a result cannot use a fatal assertion.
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
  test_support::FakeClock clock;
  // The menus' console is set to the same time in the tests below; a printed date or time would
  // otherwise make equal reports differ.
  test_support::SetReportClock(clock);
  MemoryPrinterOpener printer;
  std::string out;
  // No event loop and no progress terminal are passed, so no signal is looked for and no progress
  // line is drawn.
  const CommandEnd end = RunCommand(command, user_file, printer, LinkedOutputs().makers(), clock,
                                    [&](std::string_view bytes) { out += bytes; });
  EXPECT_EQ(end.status, 0) << end.standard_error;
  // The fixture's file ends in a partial record, which is said.
  const auto tail = std::filesystem::file_size(user_file) % UserRecord::kSize;
  // The remainder of the file size is what RunCommand should report. A file of whole records, or
  // an empty one, leaves 0 and must give no notice at all.
  EXPECT_EQ(end.standard_error,
            tail == 0 ? ""
                      : "rollbook: " + user_file.string() + ": " + std::to_string(tail) +
                            " bytes after the last whole record are not a member\n");
  EXPECT_EQ(out, "") << "a printing command writes nothing on standard output";
  return printer.bytes();
}

// The in-memory half of the check that a command prints what the menus print; the built program
// is checked the same way in tests/commands_end_to_end_test.cpp.
TEST(RunCommandTest, EveryReportPrintsTheMenuRunsBytes) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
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
  // A report added to the table must get a case here, or its command would go unchecked without
  // notice.
  ASSERT_EQ(cases.size(), ReportTable().size());
  for (const auto& [report, run] : cases) {
    SCOPED_TRACE(report->name);
    // A new console for each report, so that its printer holds the bytes of this run alone.
    TestConsole menus;
    test_support::SetReportClock(menus.clock);
    test_support::AnswerReport(menus.keys, run.answers);
    ReportRun(menus.console, file.path(), *report);
    const std::string command = CommandBytes(Parsed(run.arguments), file.path());
    // Two empty outputs would compare equal, so the command must first be seen to print something
    // of substance.
    EXPECT_GT(command.size(), 400u) << "a header and members";
    EXPECT_EQ(command, menus.printer.bytes()) << Diff(menus.printer.bytes(), command);
  }
}

TEST(RunCommandTest, LabelsAndTemplatesPrintTheMenuRunsBytes) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  // A first label run in the menus uses the spacing of 3, the command's default.
  TestConsole labels;
  // Answers the two prompts for the security levels, lower bound first, matching --from and --to
  // below.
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
    // The prompt's answer stands beside the case here, so the answers inside BothWays stay empty
    // and only its arguments are used.
    templates.keys.Answer(answer);
    // Made anew for each case, so that the empty answer meets the default spacing and not one left
    // by an earlier case.
    LabelSpacing kept;
    LabelTemplates(templates.console, kept);
    const std::string printed = CommandBytes(Parsed(arguments.arguments), file.path());
    EXPECT_EQ(printed, templates.printer.bytes()) << Diff(templates.printer.bytes(), printed);
  }
}

TEST(RunCommandTest, AMissingUserFileIsAFailureAndIsNotCreated) {
  const TempFolder folder;
  const std::filesystem::path user_file = folder.path() / "USERS.DAT";
  // The cases take different ways through RunCommand: a printed report, a table, labels, and the
  // templates, which use no member. They all fail alike because the user file is opened once
  // before the command's own work starts.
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
    EXPECT_EQ(end.standard_error,
              "rollbook: " + user_file.string() + ": No such file or directory\n");
    EXPECT_EQ(out, "");
    // The failure has to come before the printer is opened, not merely before something is printed
    // on it.
    EXPECT_EQ(printer.opens(), 0);
    // Reading must not leave an empty file behind, which a later run would take for a file without
    // members.
    EXPECT_FALSE(std::filesystem::exists(user_file));
  }
}

TEST(RunCommandTest, AnEmptyUserFilePrintsTheHeaderAlone) {
  const TempUserFile file("");
  // A minimum of 0 is echoed in the header, which is printed although no member follows it.
  EXPECT_EQ(CommandBytes(Parsed({"report", "logons", "--minimum", "0"}), file.path()),
            test_support::ExpectedHeader("SysOp Report by Minimum Number of Logons  0 ",
                                         "Reporting Last Name, First Name, City, State, Times On"));
  // The range spans every 16-bit level, so the missing labels come from the empty file and not
  // from the selection. Labels have no header, hence no bytes at all.
  EXPECT_EQ(CommandBytes(Parsed({"labels", "--from", "-32768", "--to", "32767"}), file.path()), "");
}

TEST(RunCommandTest, APrinterFailureEndsWithOneAndKeepsWhatWasPrinted) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  test_support::FakeClock clock;
  MemoryPrinterOpener printer;
  // Lets the run begin and print a part of the report, so that the failure strikes in the middle
  // of it.
  printer.FailAfter(200, "Device fault");
  const CommandEnd end = RunCommand(Parsed({"report", "complete"}), file.path(), printer,
                                    LinkedOutputs().makers(), clock, [](std::string_view) {});
  EXPECT_EQ(end.status, 1);
  // The order matters: RunCommand puts its notice about the user file in front of the failure's
  // line, so a failing run still tells of the partial record.
  EXPECT_TRUE(end.standard_error.ends_with("are not a member\nrollbook: Device fault\n"))
      << end.standard_error << "the fixture's partial record, then the failure";
  // What reached the printer before the fault is not taken back.
  EXPECT_GE(printer.bytes().size(), 200u);
}

TEST(RunCommandTest, CsvHasTheMemberLinesColumnsAndOneRowPerSelectedMember) {
  const TempUserFile file(test_support::MakeFixture().FileBytes());
  struct Case {
    std::vector<std::string_view> arguments;
    std::string csv;
  };
  // The rows also pin down the bounds, which are inclusive: a minimum of 2 lost carriers keeps
  // Adams with exactly 2, and the levels 1500 and 20000 both appear for that range. The last case
  // selects nobody between 2 and 9, and still writes the line of column names.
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
    // Clock, printer and output are made anew for each case, so one case's rows cannot be taken
    // for another's.
    test_support::FakeClock clock;
    MemoryPrinterOpener printer;
    std::string out;
    const CommandEnd end =
        RunCommand(Parsed(c.arguments), file.path(), printer, LinkedOutputs().makers(), clock,
                   [&](std::string_view bytes) { out += bytes; });
    EXPECT_EQ(end.status, 0) << end.standard_error;
    // Compared whole, so the order of the rows, the quoting and the line ends count as well as the
    // values.
    EXPECT_EQ(out, c.csv);
    EXPECT_EQ(printer.opens(), 0) << "nothing goes to the printer";
  }
}

}  // namespace
}  // namespace rollbook

namespace rollbook {
namespace {

// What one run leaves behind: its end, the bytes for standard output and the bytes for the
// printer, kept apart so that a test can tell where something went.
struct Ran {
  CommandEnd end;
  std::string out;
  std::string printed;
};

// Unlike CommandBytes it expects nothing of the run itself, so it also serves commands that should
// end with status 1 or write on standard output.
Ran RunOn(const std::vector<std::string_view>& arguments, const std::filesystem::path& user_file) {
  test_support::FakeClock clock;
  MemoryPrinterOpener printer;
  Ran ran;
  ran.end = RunCommand(Parsed(arguments), user_file, printer, LinkedOutputs().makers(), clock,
                       [&](std::string_view bytes) { ran.out += bytes; });
  ran.printed = printer.bytes();
  return ran;
}

// The tail is filler after the last whole record. It makes a partial record only while it is
// shorter than a record, as the 100 bytes used below are.
std::string Members(const std::vector<RecordBuilder>& records, std::size_t tail = 0) {
  return UserFileBytes(records) + std::string(tail, 'x');
}

// Level 10 lies within the 1 to 99 that the labels command below asks for, so these members get a
// label. The result is a builder, so a case can still change a field, as with Downloads(-3).
RecordBuilder Member(std::string_view first) {
  RecordBuilder record;
  record.FirstName(first).LastName("Lee").City("Kent").TimesOn(5).SecurityLevel(10);
  return record;
}

// A partial record at the end is said once on standard error; the whole records go on as
// before, with the status they had.
TEST(RunCommandTest, APartialRecordIsSaidOnceAndTheCommandGoesOn) {
  const std::vector<RecordBuilder> members{Member("Anna"), Member("Carl")};
  // Both files hold the same two members and differ only in the 100 bytes at the end, so a
  // difference between the runs comes from that tail.
  const TempUserFile whole(Members(members));
  const TempUserFile cut(Members(members, 100));
  const std::string line = "rollbook: " + cut.path().string() +
                           ": 100 bytes after the last whole record are not a member\n";
  // Covers both outputs: the export writes its rows on standard output, the others print. The
  // templates use no member, yet must give the notice too, because the length is looked at before
  // the kind of command matters.
  for (const auto& arguments :
       std::vector<std::vector<std::string_view>>{{"report", "complete"},
                                                  {"export", "--json"},
                                                  {"labels", "--from", "1", "--to", "99"},
                                                  {"templates"}}) {
    SCOPED_TRACE(arguments[0]);
    const Ran as_whole = RunOn(arguments, whole.path());
    const Ran as_cut = RunOn(arguments, cut.path());
    EXPECT_EQ(as_whole.end.standard_error, "");
    EXPECT_EQ(as_cut.end.status, 0);
    // Equality with the single line shows that it is said once, even where the file is passed over
    // more than once.
    EXPECT_EQ(as_cut.end.standard_error, line);
    EXPECT_EQ(as_cut.out, as_whole.out);
    // Only the amount of printing is compared here, not its bytes.
    EXPECT_EQ(as_cut.printed.size(), as_whole.printed.size());
  }
}

// The check reads the whole file: one line for each record that cannot be right, one for the
// tail, and the sum; status 0 when nothing is wrong, 1 when something is.
TEST(RunCommandTest, TheCheckSaysWhatNoMemberCouldHaveGiven) {
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    std::vector<std::string> lines;  // after the file's name
  };
  // A tail alone gives status 1 although no record is wrong. A record counts once however many
  // problems it has: the last case joins two with a semicolon and still sums to 1. The doubled
  // backslashes expect a control byte spelled out as text, so that it does not reach the terminal
  // raw.
  const Case cases[] = {
      {"a whole file",
       Members({Member("Anna"), Member("Carl")}),
       0,
       {"2 records, none that cannot be right"}},
      {"an empty file", "", 0, {"0 records, none that cannot be right"}},
      {"a 100-byte tail",
       Members({Member("Anna")}, 100),
       1,
       {"100 bytes after the last whole record are not a member",
        "1 record, none that cannot be right, and a partial record"}},
      {"a control byte in a name and a negative count",
       Members({Member("Anna"), Member("A\x1b[2J"), Member("Carl").Downloads(-3)}),
       1,
       {"record 2: First Name holds control bytes: A\\x1b[2J", "record 3: Downloads is -3, below 0",
        "3 records, 2 that cannot be right"}},
      {"both in one record",
       Members({Member("A\x07").LostCarriers(-1)}),
       1,
       {"record 1: First Name holds control bytes: A\\x07; Lost Carriers is -1, below 0",
        "1 record, 1 that cannot be right"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempUserFile file(c.bytes);
    const Ran ran = RunOn({"check"}, file.path());
    EXPECT_EQ(ran.end.status, c.status);
    // The check reports a tail among its own lines on standard output and returns before the
    // notice of the other commands is made, so standard error stays empty even with a partial
    // record.
    EXPECT_EQ(ran.end.standard_error, "");
    std::string expected;
    // Each line, the sum included, begins with the file's name; without a folder given on the
    // command line that is the path as passed.
    for (const std::string& line : c.lines) expected += file.path().string() + ": " + line + "\n";
    EXPECT_EQ(ran.out, expected);
    EXPECT_EQ(ran.printed, "");
  }
  const TempFolder folder;
  // A file that cannot be opened also ends with status 1, as a file with wrong records does; the
  // line on standard error tells the two apart.
  const Ran missing = RunOn({"check"}, folder.path() / "USERS.DAT");
  EXPECT_EQ(missing.end.status, 1);
  EXPECT_EQ(missing.end.standard_error, "rollbook: " + (folder.path() / "USERS.DAT").string() +
                                            ": No such file or directory\n");
}

}  // namespace
}  // namespace rollbook
