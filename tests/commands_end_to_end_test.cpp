// The commands as a script or cron meets them: the bytes each prints against those the menus
// print for the same answers, the arguments refused, the failures and their lines on standard
// error, and the CSV read back by a standard CSV reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support/end_to_end/operator_steps.h"
#include "test_support/end_to_end/plain_run.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/printer_files.h"
#include "test_support/report_fixture.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using namespace test_support;  // NOLINT: the harness and its checks

// Second line on standard error after a refused argument, where the exit status is 2. A failure
// with status 1, tested further down, ends after its own line without it.
constexpr std::string_view kTryHelp = "Try 'rollbook --help'.\n";

// The printer bytes added since the last call.
class PrinterTail {
 public:
  // Keeps a reference to the session, so the session has to outlive this object.
  explicit PrinterTail(const VtermSession& session) : session_(session) {}
  // Reads all printer bytes again and cuts off the first `seen_` of them: with 500 seen and 800
  // now there, it returns the last 300 and remembers 800. The `std::min` matters because `substr`
  // throws when its start lies past the end; if the output ever got shorter, the result is empty
  // and counting goes on from the smaller size.
  std::string Next() {
    const std::string bytes = PrinterBytes(session_).value_or("");
    const std::string added = bytes.substr(std::min(seen_, bytes.size()));
    seen_ = bytes.size();
    return added;
  }

 private:
  const VtermSession& session_;
  std::size_t seen_ = 0;
};

// What the command prints, run in a folder of its own on `user_file`.
std::string CommandPrintout(const std::string& user_file,
                            const std::vector<std::string>& arguments) {
  // A fresh folder for each call means printer.out can hold this command's bytes alone, with
  // nothing appended to or left from an earlier run.
  const TempFolder folder;
  WriteFileText(folder / "USERS.DAT", user_file);
  const PlainRun run = RunToEnd(folder.path(), arguments, {{"ROLLBOOK_PRINTER", "printer.out"}});
  // These checks are EXPECT and not ASSERT because a fatal assertion returns without a value,
  // which a function returning a string cannot do. After a failed check the printout is still read
  // and returned.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "") << "stdout stays silent";
  // Standard error is not simply expected to be empty: the expected text is worked out from the
  // size of the user file.
  EXPECT_EQ(run.err, test_support::PartialRecordLine("USERS.DAT", user_file.size()));
  EXPECT_TRUE(run.modes_unchanged) << "the terminal modes were changed";
  return FileText(folder / "printer.out");
}

// One report both ways: its menu choice and answers, and the command.
struct ReportBothWays {
  std::string_view choice;
  // Given in the order the prompts ask for them; Enter is added after each by `RunFromReportMenu`.
  std::vector<std::string_view> answers;
  std::vector<std::string> command;
};

// Runs a report from the report menu, its answers typed ahead, then the key at its key wait.
void RunFromReportMenu(VtermSession& session, const ReportBothWays& run) {
  // Builds the whole dialogue as one string: choice 2 with the answers -1200 and 20000 becomes
  // "2\r-1200\r20000\r".
  std::string keys = std::string(run.choice) + "\r";
  for (const std::string_view answer : run.answers) keys += std::string(answer) + "\r";
  session.SendKeys(keys);
  // A fatal assertion leaves only this helper, not the test, so the caller wraps the call in
  // ASSERT_NO_FATAL_FAILURE to stop there too.
  ASSERT_TRUE(session.WaitForText("< hit any key to continue >")) << Framed(session.Text());
  session.SendKeys("k");
  // Waiting until the menu prompt is back, with nothing typed behind it, makes sure that the next
  // report's keys go to the menu and not to the key wait.
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 23, At(17, "Choose 1-13 >")));
}

// During the pause after a label or template run: `key` cuts it short and starts the labels
// menu's answer, which Enter then gives.
void AnswerLabelsMenuInPause(VtermSession& session, std::string_view key) {
  session.SendKeys(key);
  // Enter is held back until the key is seen behind the prompt, which proves that the key that
  // ended the pause was also taken as the answer.
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 15, At(21, "Choose 1-3 > " + std::string(key))));
  session.SendKeys("\r");
}

TEST(CommandsEndToEndTest, EveryCommandPrintsTheBytesOfTheMenuRun) {
  // The session and every command run get these same bytes, so a difference in the printouts comes
  // from the way the report was started and not from the data.
  const std::string user_file = MakeFixture().FileBytes();
  // The choices run from 1 to 12 in menu order. Choice 13 is left out because it leaves the report
  // menu, and is sent after the loop.
  const std::vector<ReportBothWays> reports = {
      {"1", {"1"}, {"report", "complete"}},
      {"2", {"-1200", "20000"}, {"report", "security", "--from", "-1200", "--to", "20000"}},
      {"3", {"spr"}, {"report", "city", "--text", "spr"}},
      {"4", {"pa"}, {"report", "state", "--text", "pa"}},
      {"5", {"19104"}, {"report", "zip", "--text", "19104"}},
      {"6", {"10"}, {"report", "messages-read", "--minimum", "10"}},
      {"7", {"-1"}, {"report", "messages-left", "--minimum", "-1"}},
      {"8", {"25"}, {"report", "logons", "--minimum", "25"}},
      {"9", {"1"}, {"report", "uploads", "--minimum", "1"}},
      {"10", {"-10"}, {"report", "downloads", "--minimum", "-10"}},
      {"11", {"2"}, {"report", "lost-carriers", "--minimum", "2"}},
      {"12", {"3"}, {"report", "bulletins-read", "--minimum", "3"}},
  };
  VtermSession session(25, 80, user_file, "xterm-256color", PrinterToFile());
  // Created before anything is printed, so that the first `Next` returns the whole first report.
  PrinterTail printed(session);
  ASSERT_NO_FATAL_FAILURE(ToMainMenu(session));
  session.SendKeys("1\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 23, At(17, "Choose 1-13 >")));
  for (const ReportBothWays& report : reports) {
    SCOPED_TRACE(report.command[1]);
    ASSERT_NO_FATAL_FAILURE(RunFromReportMenu(session, report));
    // Must be called once after every run: skipping one would put that run's bytes in front of the
    // next run's and break the next comparison.
    const std::string menus = printed.Next();
    // Two empty printouts would compare equal, so a minimum size is required first.
    ASSERT_GT(menus.size(), 300u) << "a header and members";
    const std::string command = CommandPrintout(user_file, report.command);
    // The two runs happen at different moments and their dates may differ, so dates are masked on
    // both sides. The label and template printouts below are compared without masking.
    EXPECT_EQ(MaskReportDates(command), MaskReportDates(menus))
        << Diff(MaskReportDates(menus), MaskReportDates(command));
  }

  // The labels, first with the spacing of 3 that a first label run takes, then the templates
  // with 6, then the labels again with the 6 they left.
  session.SendKeys("13\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 21, At(25, "Choose 1-7 >")));
  // Leaving the report menu led back to the main menu, where 2 opens the labels menu.
  session.SendKeys("2\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 15, At(21, "Choose 1-3 >")));
  // The runs form a chain and cannot be reordered. Each run's `next_choice` is typed in the pause
  // that follows it and opens the next run, which is why only the first `keys` begin with a menu
  // choice. After the labels, 1 opens the templates; after those, 2 opens the labels again; the
  // final 3 returns to the main menu.
  struct LabelRun {
    std::string keys;
    // The wording differs between the two kinds of run: "print" for labels, "Print" for templates.
    std::string_view delay_line;
    std::string_view next_choice;
    std::vector<std::string> command;
  };
  const LabelRun label_runs[] = {
      {"2\r-1200\r1500\r",
       "Preparing to print ..... wait for delay!",
       "1",
       {"labels", "--from", "-1200", "--to", "1500"}},
      {"6\r", "Preparing to Print ..... wait for delay!", "2", {"templates", "--spacing", "6"}},
      {"-1200\r1500\r",
       "Preparing to print ..... wait for delay!",
       "3",
       {"labels", "--from", "-1200", "--to", "1500", "--spacing", "6"}},
  };
  for (const LabelRun& run : label_runs) {
    SCOPED_TRACE(run.command[0]);
    session.SendKeys(run.keys);
    ASSERT_TRUE(session.WaitForText(run.delay_line)) << Framed(session.Text());
    // The delay line is the signal that the run's output is complete, so the bytes are collected
    // here, before the pause is cut short.
    const std::string menus = printed.Next();
    ASSERT_GT(menus.size(), 100u);
    EXPECT_EQ(CommandPrintout(user_file, run.command), menus);
    ASSERT_NO_FATAL_FAILURE(AnswerLabelsMenuInPause(session, run.next_choice));
  }
  ASSERT_NO_FATAL_FAILURE(QuitFromMainMenu(session));
}

TEST(CommandsEndToEndTest, AWrongOrMissingArgumentIsRefusedWithTwoAndPrintsNothing) {
  struct Case {
    std::vector<std::string> arguments;
    // Only the first line of the message, without its line end; the loop adds that and `kTryHelp`.
    std::string line;
  };
  // Numbers have to fit a signed 16-bit integer, so 40000 is refused in the same words as "ten". A
  // shortened option is matched beyond what the report itself uses: '--t' is ambiguous between
  // '--to' and '--text' even for zip, which is run with '--text'.
  const Case cases[] = {
      {{"report"},
       "rollbook: report needs the name of a report: complete, security, city, state, zip, "
       "messages-read, messages-left, logons, uploads, downloads, lost-carriers, bulletins-read"},
      {{"report", "members"},
       "rollbook: unknown report 'members' (the reports: complete, "
       "security, city, state, zip, messages-read, messages-left, logons, "
       "uploads, downloads, lost-carriers, bulletins-read)"},
      {{"report", "logons"}, "rollbook: report logons needs '--minimum N'"},
      {{"report", "logons", "--minimum", "40000"},
       "rollbook: '--minimum' takes a whole number from -32768 to 32767, not '40000'"},
      {{"report", "logons", "--minimum", "ten"},
       "rollbook: '--minimum' takes a whole number from -32768 to 32767, not 'ten'"},
      {{"report", "security", "--from", "20", "--to", "10"},
       "rollbook: '--from' 20 is above '--to' 10"},
      {{"report", "security", "--from", "20"}, "rollbook: report security needs '--from N --to N'"},
      {{"report", "city"}, "rollbook: report city needs '--text TEXT'"},
      {{"report", "city", "--minimum", "1"}, "rollbook: report city does not take '--minimum'"},
      {{"report", "complete", "--printer"}, "rollbook: '--printer' needs a value"},
      {{"report", "complete", "--csv", "--csv"}, "rollbook: '--csv' is given twice"},
      {{"labels", "--from", "1"}, "rollbook: labels needs '--from N --to N'"},
      {{"labels", "--from", "1", "--to", "2", "--spacing", "9"},
       "rollbook: '--spacing' takes 0 to 6, not '9'"},
      {{"templates", "--csv"}, "rollbook: templates does not take '--csv'"},
      {{"templates", "now"}, "rollbook: templates does not take 'now'"},
      {{"print"}, "rollbook: unknown command 'print'"},
      {{"report", "complete", "--csv", "--printer", "x"},
       "rollbook: '--printer' and '--csv' exclude each other"},
      {{"--version", "--help"}, "rollbook: '--help' is given alone"},
      {{"report", "zip", "--t", "19104"}, "rollbook: option '--t' is ambiguous (--to, --text)"},
      {{"report", "city", "--text", "Spring"},
       "rollbook: '--text' for city takes 3 characters, not 6"},
      {{"report", "state", "--text", "p"},
       "rollbook: '--text' for state takes 2 characters, not 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TempFolder folder;
    // A readable user file is in place so that the arguments alone can be the cause: a missing one
    // would end with status 1 and a different line.
    WriteFileText(folder / "USERS.DAT", NumberedMembers(3));
    const PlainRun run = RunToEnd(folder.path(), c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line + "\n" + std::string(kTryHelp));
    EXPECT_TRUE(run.modes_unchanged);
    EXPECT_FALSE(fs::exists(folder / "PRINTER.TXT")) << "something was printed";
  }
}

TEST(CommandsEndToEndTest, AFailureEndsWithOneAndALineThatSaysWhatAndWhy) {
  struct Case {
    const char* name;
    // Null means that the folder stays empty, without a user file; the loop then also checks that
    // it is still empty afterwards.
    std::function<void(const fs::path& folder)> prepare;
    std::vector<std::string> arguments;
    Environment environment;
    std::string line;
  };
  const auto members = [](const fs::path& folder) {
    WriteFileText(folder / "USERS.DAT", NumberedMembers(3));
  };
  // Makes a preparation that writes the user file first and then does `more`. Both are captured by
  // value, because the returned function is called long after this call has ended.
  const auto with = [members](std::function<void(const fs::path&)> more) {
    return [members, more](const fs::path& folder) {
      members(folder);
      more(folder);
    };
  };
  // Most lines end with the system's own error text. The named pipe shows that the program does
  // not hang: a blocking open for writing would wait for a reader, while a non-blocking one fails
  // at once with "No such device or address". Printer paths appear in the line as they were given,
  // relative ones included.
  const Case cases[] = {
      {"no user file",
       nullptr,
       {"report", "complete"},
       {},
       "rollbook: USERS.DAT: No such file or directory"},
      {"no user file, labels",
       nullptr,
       {"labels", "--from", "1", "--to", "9"},
       {},
       "rollbook: USERS.DAT: No such file or directory"},
      {"no user file, templates",
       nullptr,
       {"templates"},
       {},
       "rollbook: USERS.DAT: No such file or directory"},
      {"no user file, CSV",
       nullptr,
       {"report", "logons", "--minimum", "1", "--csv"},
       {},
       "rollbook: USERS.DAT: No such file or directory"},
      {"a folder for the user file",
       [](const fs::path& folder) { fs::create_directory(folder / "USERS.DAT"); },
       {"report", "complete"},
       {},
       "rollbook: USERS.DAT: Is a directory"},
      {"a printer file in a missing folder",
       members,
       {"report", "complete", "--printer", "/srv/out/list.prn"},
       {},
       "rollbook: printer /srv/out/list.prn: No such file or directory"},
      {"the same from the setting",
       members,
       {"labels", "--from", "-32768", "--to", "32767"},
       {{"ROLLBOOK_PRINTER", "out/list.prn"}},
       "rollbook: printer out/list.prn: No such file or directory"},
      {"a full device",
       members,
       {"report", "complete", "--printer", "/dev/full"},
       {},
       "rollbook: printer /dev/full: No space left on device"},
      {"a device that is not there",
       members,
       {"templates", "--printer", "/dev/lp7"},
       {},
       "rollbook: printer /dev/lp7: No such file or directory"},
      {"a folder for the printer",
       with([](const fs::path& f) { fs::create_directory(f / "out"); }),
       {"report", "complete", "--printer", "out"},
       {},
       "rollbook: printer out: Is a directory"},
      {"a named pipe nobody reads",
       with([](const fs::path& f) { ::mkfifo((f / "pipe").c_str(), 0600); }),
       {"report", "complete", "--printer", "pipe"},
       {},
       "rollbook: printer pipe: No such device or address"},
      {"the user file as the printer",
       members,
       {"report", "complete", "--printer", "USERS.DAT"},
       {},
       "rollbook: printer USERS.DAT: Device unavailable"},
      {"a spooler without its lp command",
       members,
       {"report", "complete", "--printer", "lp:office"},
       {{"PATH", "/nonexistent"}},
       "rollbook: printer lp:office: no lp command in /nonexistent (the Debian package "
       "cups-client has it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    // Calling an empty `std::function` throws, hence the test before the call.
    if (c.prepare) c.prepare(folder.path());
    const PlainRun run = RunToEnd(folder.path(), c.arguments, c.environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line + "\n");
    EXPECT_TRUE(run.modes_unchanged);
    if (!c.prepare) {
      EXPECT_TRUE(IsEmpty(folder.path())) << "the missing user file was created";
    }
  }
}

TEST(CommandsEndToEndTest, PrinterOptionWinsOverTheSetting) {
  const TempFolder folder;
  WriteFileText(folder / "USERS.DAT", NumberedMembers(2));
  // The setting names a folder that does not exist, so had it been used the run would have failed
  // with status 1 instead of merely printing elsewhere.
  const PlainRun run = RunToEnd(folder.path(), {"templates", "--printer", "chosen.prn"},
                                {{"ROLLBOOK_PRINTER", "missing/setting.prn"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(FileText(folder / "chosen.prn").starts_with("xxxxxxxxxxxxxx xxxxxxxxxxxxxx\r\n"));
}

TEST(CommandsEndToEndTest, AFatalStopAtTheMenusEndsWithTheSameLineAfterTheTerminal) {
  // The missing folder does no harm at the start; the stop comes when the complete list needs the
  // printer.
  VtermSession session(25, 80, NumberedMembers(3), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "missing/printer.txt"}});
  ASSERT_NO_FATAL_FAILURE(StartCompleteList(session));
  ASSERT_NO_FATAL_FAILURE(ExpectStopScreen(session, "Device unavailable"));
  ExpectExit(PressKeysUntilExit(session), 1);
  ExpectTerminalRestored(session);
  // The stop screen shows only "Device unavailable". The line with the path and the system's
  // reason is looked for after the exit, once the terminal has been restored.
  EXPECT_TRUE(
      session.WaitForText("rollbook: printer missing/printer.txt: No such file or directory"))
      << Framed(session.Text());
}

// Reads `csv` with Python's csv module (strict), the rows and fields split by the control
// characters RS and US, which no field holds; nullopt without python3.
std::optional<std::vector<std::vector<std::string>>> ReadWithPython(const fs::path& csv) {
  // `newline=''` passes CR LF to the csv module untouched, and `strict=True` turns malformed
  // quoting into an error instead of a lenient guess. The doubled backslashes leave the escapes
  // for Python to interpret.
  const std::string script =
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    rows = list(csv.reader(f, strict=True))\n"
      "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in rows).encode('utf-8'))\n";
  const fs::path script_file = csv.parent_path() / "read.py";
  WriteFileText(script_file, script);
  // Standard error is joined to the output so that a Python traceback ends up in the failure
  // message below.
  const std::string command = "python3 " + script_file.string() + " " + csv.string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  if (::pclose(pipe) != 0) {
    ADD_FAILURE() << "python3 could not read the CSV: " << out;
    return std::nullopt;
  }
  // Starts with one row holding one empty field, so that `rows.back().back()` exists from the
  // first character on. US opens a new field and RS a new row with one empty field: "a US b RS c"
  // gives {a, b} and {c}, and two separators in a row give an empty field.
  std::vector<std::vector<std::string>> rows(1);
  rows.back().emplace_back();
  for (const char c : out) {
    if (c == '\x1e') {
      rows.emplace_back(1);
    } else if (c == '\x1f') {
      rows.back().emplace_back();
    } else {
      rows.back().back() += c;
    }
  }
  return rows;
}

// Members whose names hold code page 437 letters, a comma, a quote, a tab and zero bytes.
std::string Cp437Members() {
  // "\x8F" and "berg" are separate literals because a hex escape takes in every hex digit that
  // follows, and b and e are such digits. The explicit length of 11 keeps the two zero bytes:
  // "Ann", the tab and "Marie" make 9, and without a length the string would end at the first
  // zero.
  return UserFileBytes({
      RecordBuilder()
          .LastName("M\x81ller")  // u with diaeresis
          .FirstName("J\x81rgen")
          .City("K\x94ln")  // o with diaeresis
          .PhoneNumber("0221-555")
          .SecurityLevel(10),
      RecordBuilder()
          .LastName("\x8F"
                    "berg")     // A with ring
          .FirstName("Zo\x89")  // e with diaeresis
          .City("Springfield, West")
          .PhoneNumber("555-0101")
          .SecurityLevel(-3),
      RecordBuilder()
          .LastName("O\"Hara")
          .FirstName(std::string("Ann\tMarie\0\0", 11))
          .City("Dublin \xAB")  // one half
          .SecurityLevel(7),
  });
}

TEST(CommandsEndToEndTest, CsvIsReadByAStandardReaderAndMatchesThePrintedSelection) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const TempFolder folder;
  WriteFileText(folder / "USERS.DAT", Cp437Members());
  const fs::path csv = folder / "members.csv";
  const PlainRun run = RunToEnd(folder.path(), {"report", "complete", "--csv"}, {}, csv.c_str());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(folder / "PRINTER.TXT")) << "CSV goes nowhere near the printer";
  const std::string text = FileText(csv);
  EXPECT_TRUE(text.ends_with("\r\n"));
  // The first LF must be the one right after the first CR. A first record ended by a bare LF would
  // put the left side before the right.
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "records end with CR LF";

  const auto rows = ReadWithPython(csv);
  ASSERT_TRUE(rows.has_value());
  // Code page 437 letters come out as UTF-8: the byte 81 becomes C3 BC. The tab and the zero bytes
  // are dropped, so the third first name reads "AnnMarie", and a phone number never set is an
  // empty field.
  const std::vector<std::vector<std::string>> expected = {
      {"Last Name", "First Name", "City", "Phone Number"},
      {"M\xC3\xBCller", "J\xC3\xBCrgen", "K\xC3\xB6ln", "0221-555"},
      {"\xC3\x85"
       "berg",
       "Zo\xC3\xAB", "Springfield, West", "555-0101"},
      {"O\"Hara", "AnnMarie", "Dublin \xC2\xBD", ""},
  };
  EXPECT_EQ(*rows, expected);

  // The same members, in the same order, as the printed report lists.
  const PlainRun printed = RunToEnd(folder.path(), {"report", "complete"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::string paper = FileText(folder / "PRINTER.TXT");
  std::size_t members = 0;
  // Counts line ends, stepping over the two bytes of each one found. Three members give 9, and 9 -
  // 6 equals the 4 CSV rows less their heading.
  for (std::size_t at = 0; (at = paper.find("\r\n", at)) != std::string::npos; at += 2) ++members;
  EXPECT_EQ(members - 6, rows->size() - 1) << "six header lines, then one line a member";
  // On paper the letters keep their code page 437 bytes; only the CSV is converted.
  EXPECT_NE(paper.find("M\x81ller          J\x81rgen"), std::string::npos);

  // The labels' columns, for the members within the range only.
  const fs::path labels = folder / "labels.csv";
  // Of the security levels 10, -3 and 7, the range 5 to 10 keeps the first and the third. The 10
  // sits on the upper limit, so the limit itself is included.
  ASSERT_EQ(
      RunToEnd(folder.path(), {"labels", "--from", "5", "--to", "10", "--csv"}, {}, labels.c_str())
          .status,
      0);
  const auto label_rows = ReadWithPython(labels);
  ASSERT_TRUE(label_rows.has_value());
  const std::vector<std::vector<std::string>> expected_labels = {
      {"First Name", "Last Name", "Street Address", "City", "State", "Zip Code"},
      {"J\xC3\xBCrgen", "M\xC3\xBCller", "", "K\xC3\xB6ln", "", ""},
      {"AnnMarie", "O\"Hara", "", "Dublin \xC2\xBD", "", ""},
  };
  EXPECT_EQ(*label_rows, expected_labels);
}

}  // namespace
}  // namespace rollbook
