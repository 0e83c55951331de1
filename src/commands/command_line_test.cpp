/*
 * Checks how argument lists are read without running a command: each test hands a list to
 * ReadCommandLine and looks only at what comes back. Described turns that result into one line of
 * text, so that two spellings can be compared as strings and a failure prints what was understood.
 * Answer takes out the results that end the program, whose status and texts are then compared. The
 * help tests also walk the command, report and option tables, so a row added there is checked
 * without a new case here. Tests with search texts outside ASCII hold a Utf8Locale, since the
 * locale belongs to the whole process.
 */
#include "commands/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"

namespace rollbook {
namespace {

// A UTF-8 locale for the search texts, as a terminal of today has it, for one test.
class Utf8Locale {
 public:
  // A null locale only asks for the current one. The name is copied before the body runs, because
  // the next setlocale call may overwrite the string that was returned.
  Utf8Locale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    // ADD_FAILURE marks the test as failed but does not leave it, so the rest runs in the locale
    // that was set before.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) ADD_FAILURE() << "no C.UTF-8 locale";
  }
  // Runs on every way out of the test, also when a failed ASSERT returns early, so later tests in
  // the process find the locale they would have had.
  ~Utf8Locale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  // Has to be a copy: a kept pointer from setlocale could point to changed text by the time the
  // destructor uses it.
  std::string saved_;
};

// Lets a test write its arguments as a braced list. The vector made from such a list lives until
// the end of the calling expression, which covers the whole read.
CommandLine Read(const std::vector<std::string_view>& arguments,
                 const char* printer_setting = nullptr) {
  return ReadCommandLine(arguments, printer_setting);
}

// The answer of `arguments`, or nullopt when they ask for the menus or a command.
std::optional<CommandLineAnswer> Answer(const std::vector<std::string_view>& arguments,
                                        const char* printer_setting = nullptr) {
  // Kept in a variable because get_if gives a pointer into its variant; the answer is copied out
  // before the variable goes.
  const CommandLine line = Read(arguments, printer_setting);
  if (const auto* answer = std::get_if<CommandLineAnswer>(&line.action)) return *answer;
  // Arguments that were accepted by mistake come out as an empty optional, which the callers'
  // ASSERT_TRUE reports as a plain failure.
  return std::nullopt;
}

// The table form of `output`, if it asks for one.
std::string TableText(const CommandOutput& output) {
  // Each form starts with its own space, so the result can be appended as it is, and no table adds
  // nothing at all.
  if (!output.table) return "";
  switch (output.table->kind) {
    case TableForm::Kind::kCsv:
      return " csv";
    case TableForm::Kind::kJsonLines:
      return " json";
    // The two forms written to a file carry its name, so that a wrong file shows as a difference
    // just as a wrong form does.
    case TableForm::Kind::kWorkbook:
      return " xlsx " + output.table->file.string();
    case TableForm::Kind::kDatabase:
      return " sqlite " + output.table->file.string();
  }
  // Reached only for a kind that none of the cases names.
  return "";
}

// Everything a command line asks for, as one text to compare.
std::string Described(const CommandLine& line) {
  // The folder comes first and ends with ": ". The spelling test cuts the text at the first ": "
  // to swap the folder, so a folder name used in these tests must not contain that pair.
  std::string text = "in " + line.directory.value_or("(here)") + ": ";
  if (std::holds_alternative<RunMenus>(line.action)) return text + "menus";
  // An answer shows its status right after the folder, so a refusal reads "in (here): 2 rollbook:
  // ...". The text for standard output is left out, which means help and version cannot be
  // compared through this function.
  if (const auto* answer = std::get_if<CommandLineAnswer>(&line.action)) {
    return text + std::to_string(answer->exit_status) + " " + answer->to_standard_error;
  }
  // The other two alternatives have returned by now, so std::get cannot throw here.
  const CommandRun& run = std::get<CommandRun>(line.action);
  // A report that takes only a minimum still prints both bounds: "--minimum 5" gives "5..0". The
  // search text stands in quotes so that an empty one is visible as ''.
  if (const auto* report = std::get_if<ReportCommand>(&run.command)) {
    text += "report " + std::string(report->report->command) + " " +
            std::to_string(report->criterion.minimum) + ".." +
            std::to_string(report->criterion.maximum) + " '" + report->criterion.text + "'";
  } else if (const auto* labels = std::get_if<LabelsCommand>(&run.command)) {
    text += "labels " + std::to_string(labels->range.minimum) + ".." +
            std::to_string(labels->range.maximum) + " spacing " +
            std::to_string(labels->spacing.lines);
  } else if (const auto* templates = std::get_if<TemplatesCommand>(&run.command)) {
    text += "templates spacing " + std::to_string(templates->spacing.lines);
  } else if (const auto* sheet = std::get_if<SheetLabelsCommand>(&run.command)) {
    // Starts with "labels" like the printed labels above; the sheet's name after "on" is what
    // tells the two apart. The outline is named only when it was asked for.
    text += "labels " + std::to_string(sheet->range.minimum) + ".." +
            std::to_string(sheet->range.maximum) + " on " + std::string(sheet->sheet.name) +
            " from " + std::to_string(sheet->layout.start_at) +
            (sheet->layout.outline ? " outlined" : "");
  } else if (const auto* page = std::get_if<SheetTemplateCommand>(&run.command)) {
    text += "alignment page of " + std::string(page->sheet.name);
  } else if (std::holds_alternative<ExportCommand>(run.command)) {
    // The form of the export is not named here; it follows at the end through TableText.
    text += "export";
  } else {
    // Takes whatever alternative is left, so a command type needs a branch of its own above to be
    // told apart in the comparisons.
    text += "sheet list";
  }
  // "(setting)" means that no printer was given. An empty "--printer=" is a value that was given,
  // and leaves nothing after "printer ".
  return text + " printer " + run.output.printer.value_or("(setting)") + TableText(run.output) +
         (run.output.pdf ? " pdf " + *run.output.pdf : "");
}

// A folder is not a command, so -C alone still asks for the menus, and an empty list is a valid
// command line.
TEST(CommandLineTest, NoCommandRunsTheMenusInTheFolderGiven) {
  EXPECT_EQ(Described(Read({})), "in (here): menus");
  EXPECT_EQ(Described(Read({"-C", "/srv/bbs"})), "in /srv/bbs: menus");
  EXPECT_EQ(Described(Read({"--directory=/srv/bbs"})), "in /srv/bbs: menus");
}

// Compares spellings with one another and not with a written result; what the plain ones mean is
// fixed by the next test.
TEST(CommandLineTest, EverySpellingOfAnOptionAsksForWhatThePlainOneDoes) {
  struct Case {
    std::vector<std::string_view> plain;
    std::vector<std::vector<std::string_view>> spellings;
  };
  // How short a name may get depends on the option table. "--m" is enough for minimum, but spacing
  // needs "--sp" beside sheet, sqlite, sort and start-at, and printer needs "--pr" beside pdf. A
  // new option can therefore make a spelling here ambiguous. Values that begin with a dash, such
  // as "-5" or "-1234", still belong to the option before them.
  const Case cases[] = {
      {{"report", "logons", "--minimum", "5"},
       {{"report", "logons", "-m", "5"},
        {"report", "logons", "-m5"},
        {"report", "logons", "--minimum=5"},
        {"report", "logons", "--min", "5"},
        {"report", "logons", "--m=5"},
        {"--minimum", "5", "report", "logons"},
        {"report", "--minimum", "5", "logons"}}},
      {{"report", "security", "--from", "-5", "--to", "5", "--printer", "out.prn"},
       {{"report", "security", "-f", "-5", "-t", "5", "-p", "out.prn"},
        {"report", "security", "--fr=-5", "--to=5", "--pr", "out.prn"},
        {"--printer=out.prn", "-f-5", "report", "-t5", "security"},
        {"-p", "out.prn", "report", "security", "--to", "5", "--from", "-5"}}},
      {{"labels", "--from", "1", "--to", "9", "--spacing", "0", "--csv"},
       {{"labels", "-f1", "-t9", "-s0", "--csv"},
        {"--cs", "labels", "--sp=0", "--fro", "1", "--to", "9"},
        {"labels", "--csv", "--spacing", "0", "--from", "1", "--to", "9", "--"}}},
      {{"report", "complete", "--printer", "-"},
       {{"report", "complete", "-p-"}, {"report", "--printer=-", "--", "complete"}}},
      {{"report", "zip", "--text", "-1234"},
       {{"report", "zip", "--text=-1234"}, {"report", "zip", "--te", "-1234"}}},
      {{"report", "logons", "--minimum", "5", "--json"},
       {{"--js", "report", "logons", "-m5"}, {"report", "logons", "--json", "--min=5"}}},
      {{"labels", "--from", "1", "--to", "9", "--xlsx", "labels.xlsx"},
       {{"labels", "-f1", "-t9", "--xlsx=labels.xlsx"},
        {"--xl", "labels.xlsx", "labels", "-f1", "-t9"}}},
      // The export is CSV unless another form is asked for.
      {{"export", "--csv"}, {{"export"}, {"--cs", "export"}, {"export", "--"}}},
      {{"export", "--xlsx", "members.xlsx"},
       {{"export", "--x", "members.xlsx"}, {"--xlsx=members.xlsx", "--", "export"}}},
      {{"report", "logons", "--minimum", "5", "--sqlite", "logons.db"},
       {{"report", "logons", "-m5", "--sq", "logons.db"},
        {"--sqlite=logons.db", "report", "logons", "-m5"}}},
  };
  for (const Case& c : cases) {
    const std::string plain = Described(Read(c.plain));
    // Adds the plain reading to the message of every failure in this round of the loop, as the
    // checks themselves name only one word of the spelling.
    SCOPED_TRACE(plain);
    // Without this check a case could pass by being refused: two refusals with the same message
    // compare as equal. The pattern is the end of the folder part followed by status 2.
    EXPECT_EQ(plain.find(": 2 "), std::string::npos) << "the plain spelling is refused";
    for (const auto& spelling : c.spellings) {
      EXPECT_EQ(Described(Read(spelling)), plain) << spelling.back();
    }
    // The same, in a folder of its own, the folder given anywhere.
    std::vector<std::string_view> before{"-C", "/srv/bbs"};
    // The folder's two words stand in front of the whole plain spelling, so the command word is no
    // longer the first argument.
    before.insert(before.end(), c.plain.begin(), c.plain.end());
    std::vector<std::string_view> after = c.plain;
    // Works at the end because no plain spelling contains "--", after which these two words would
    // no longer be read as an option.
    after.insert(after.end(), {"--directory", "/srv/bbs"});
    // Only the folder part is replaced: "in (here): report complete 1..0 '' printer -" becomes "in
    // /srv/bbs: report complete 1..0 '' printer -". The 2 skips the colon and the space.
    const std::string moved = "in /srv/bbs: " + plain.substr(plain.find(": ") + 2);
    EXPECT_EQ(Described(Read(before)), moved);
    EXPECT_EQ(Described(Read(after)), moved);
  }
}

// The expected texts are written out here, so this test fixes what the arguments mean, where the
// one before only shows that spellings agree.
TEST(CommandLineTest, TheAnswersAreThoseTheMenusWouldTake) {
  // Needed for the city with ü: its four bytes are three characters only when they are read as
  // UTF-8, and the city report takes exactly three.
  const Utf8Locale locale;
  // The described text leaves out the folder part, which the loop adds, and may stop before the
  // printer.
  struct Case {
    std::vector<std::string_view> arguments;
    std::string described;
  };
  // The numbers touch both ends of the range, -32768 and 32767, and a plus sign is accepted. Equal
  // bounds are a valid range, and "--to" may come before "--from". In 'Z\x81R' the escape ends by
  // itself, because R is not a hexadecimal digit; a letter from A to F there would be taken into
  // it.
  const Case cases[] = {
      {{"report", "complete"}, "report complete 1..0 ''"},
      {{"report", "logons", "--minimum", "0"}, "report logons 0..0 ''"},
      {{"report", "logons", "--minimum=-32768"}, "report logons -32768..0 ''"},
      {{"report", "uploads", "--minimum", "+32767", "--csv"}, "report uploads 32767..0 ''"},
      {{"report", "security", "--to", "5", "--from", "-5"}, "report security -5..5 ''"},
      {{"report", "security", "--from", "7", "--to", "7"}, "report security 7..7 ''"},
      // City and state fold the letters a to z, as their prompts do; the zip code keeps case.
      {{"report", "city", "--text", "spr"}, "report city 0..0 'SPR'"},
      {{"report", "state", "--text=pa"}, "report state 0..0 'PA'"},
      {{"report", "zip", "--text", "ab1c2"}, "report zip 0..0 'ab1c2'"},
      // Typed in the locale's characters, compared in code page 437: ü is byte 81, and is not
      // upper-cased.
      {{"report", "city", "--text", "z\xC3\xBCr"}, "report city 0..0 'Z\x81R'"},
      {{"labels", "--from", "0", "--to", "0"}, "labels 0..0 spacing 3"},
      {{"labels", "--from", "-1", "--to", "9", "--spacing", "0"}, "labels -1..9 spacing 0"},
      {{"templates"}, "templates spacing 3"},
      {{"templates", "--spacing", "6"}, "templates spacing 6"},
      // Labels and the alignment page on a sheet of labels, as a PDF.
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--pdf", "out.pdf"},
       "labels 1..9 on 5160 from 1 printer (setting) pdf out.pdf"},
      {{"labels", "--sheet=L7163", "--from", "1", "--to", "9", "--start-at=4", "--outline", "-p",
        "lp:office"},
       "labels 1..9 on L7163 from 4 outlined printer lp:office"},
      {{"templates", "--sheet", "5163", "--pdf", "t.pdf"},
       "alignment page of 5163 printer (setting) pdf t.pdf"},
      {{"sheets"}, "sheet list"},
  };
  for (const Case& c : cases) {
    const std::string described = Described(Read(c.arguments));
    const std::string expected = "in (here): " + c.described;
    // Compares only as many characters as the case gives, so a case can leave out the printer and
    // what follows it. A result shorter than expected still fails, since substr then returns it
    // whole.
    EXPECT_EQ(described.substr(0, expected.size()), expected) << described;
  }
  // Compared in full, because "printer " is also how "printer (setting)" begins and a comparison
  // of the start could not tell an empty destination from none.
  EXPECT_EQ(Described(Read({"report", "complete", "--printer="})),
            "in (here): report complete 1..0 '' printer ");
  // The full text also shows that neither a table form nor a PDF is added to a plain printout.
  EXPECT_EQ(Described(Read({"templates", "-p", "lp:office"})),
            "in (here): templates spacing 3 printer lp:office");
}

// Every case fixes one complete message, and with it which complaint comes out when the arguments
// leave room for several: "labels --to 5" is told about the missing pair, not about one half of
// it.
TEST(CommandLineTest, AWrongArgumentIsRefusedWithTwoAndALineNamingIt) {
  // The lengths in the messages count characters, not bytes: "z\xC3\xBC" is three bytes and is
  // refused as 2 characters. The messages also name UTF-8 as the character set the text was read
  // in.
  const Utf8Locale locale;
  struct Case {
    std::vector<std::string_view> arguments;
    std::string line;
  };
  // Written out by hand and not taken from ReportTable(), so a report that is added, renamed or
  // moved has to be changed here as well.
  const std::string names =
      "complete, security, city, state, zip, messages-read, messages-left, logons, uploads, "
      "downloads, lost-carriers, bulletins-read";
  // Messages name an option by its long name even when the short one was typed: "-s" is answered
  // with '--spacing'. Two options that exclude each other are named in the order of the option
  // table, not as typed, so "--json --csv" gives '--csv' first. The numbers tried lie just outside
  // their ranges: 32768 for a minimum, -1 and 7 for the spacing.
  const Case cases[] = {
      // Options that exclude each other, and those that stand alone.
      {{"report", "complete", "--csv", "--printer", "x"},
       "'--printer' and '--csv' exclude each other"},
      {{"report", "complete", "--json", "--csv"}, "'--csv' and '--json' exclude each other"},
      {{"labels", "-f1", "-t2", "--xlsx", "a.xlsx", "--json"},
       "'--json' and '--xlsx' exclude each other"},
      {{"export", "--xlsx", "a.xlsx", "-p", "x"}, "'--printer' and '--xlsx' exclude each other"},
      {{"export", "--printer", "x"}, "export does not take '--printer'"},
      {{"export", "--minimum", "1"}, "export does not take '--minimum'"},
      {{"export", "everyone"}, "export does not take 'everyone'"},
      {{"report", "complete", "--xlsx"}, "'--xlsx' needs a value"},
      {{"export", "--xlsx", ""}, "'--xlsx' needs a file name"},
      {{"export", "--sqlite", "-"},
       "'--sqlite' needs the name of a file (a database is not standard output)"},
      {{"labels", "-f1", "-t2", "--sqlite", "/dev/stdout"},
       "'--sqlite' needs the name of a file (a database is not standard output)"},
      {{"report", "complete", "--sqlite", "a.db", "--csv"},
       "'--csv' and '--sqlite' exclude each other"},
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--sqlite", "o.db"},
       "'--sqlite' is not for a sheet's PDF"},
      {{"templates", "--json"}, "templates does not take '--json'"},
      {{"--json"}, "'--json' needs a command: report, labels, templates, export, sheets or check"},
      {{"--help", "nothing"}, "unknown command 'nothing'"},
      {{"--version", "report", "-h"}, "'--version' is given alone"},
      {{"--version", "--help"}, "'--help' is given alone"},
      {{"-V", "x"}, "'--version' is given alone"},
      {{"--help", "-C", "/tmp"}, "'--help' is given alone"},
      {{"--printer", "x"},
       "'--printer' needs a command: report, labels, templates, export, sheets or check"},
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--pdf", "o.pdf", "-p", "lp:q"},
       "'--printer' and '--pdf' exclude each other"},
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--json"}, "'--json' is not for a sheet's PDF"},
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--pdf", "o.pdf", "--xlsx", "o.xlsx"},
       "'--xlsx' and '--pdf' exclude each other"},
      // Abbreviations and names getopt does not take.
      {{"report", "security", "--t", "5"}, "option '--t' is ambiguous (--to, --text)"},
      {{"report", "zip", "--t=12345"}, "option '--t' is ambiguous (--to, --text)"},
      {{"report", "complete", "--printers", "x"}, "unknown option '--printers'"},
      {{"report", "complete", "-x"}, "unknown option '-x'"},
      {{"report", "complete", "--csv=yes"}, "'--csv' takes no value"},
      {{"report", "logons", "--minimum"}, "'--minimum' needs a value"},
      {{"templates", "-s"}, "'--spacing' needs a value"},
      {{"report", "logons", "-m", "1", "--min=2"}, "'--minimum' is given twice"},
      // Commands and their words.
      {{"x"}, "unknown command 'x'"},
      {{"report"}, "report needs the name of a report: " + names},
      {{"report", "--csv"}, "report needs the name of a report: " + names},
      {{"report", "everyone"}, "unknown report 'everyone' (the reports: " + names + ")"},
      {{"report", "Complete"}, "unknown report 'Complete' (the reports: " + names + ")"},
      {{"report", "complete", "extra"}, "report complete does not take 'extra'"},
      {{"report", "logons", "--", "--minimum"}, "report logons does not take '--minimum'"},
      {{"templates", "labels"}, "templates does not take 'labels'"},
      // Numbers and what each command takes.
      {{"report", "logons"}, "report logons needs '--minimum N'"},
      {{"report", "logons", "--minimum", "abc"},
       "'--minimum' takes a whole number from -32768 to 32767, not 'abc'"},
      {{"report", "logons", "--minimum", "32768"},
       "'--minimum' takes a whole number from -32768 to 32767, not '32768'"},
      {{"report", "logons", "--minimum", "2.5"},
       "'--minimum' takes a whole number from -32768 to 32767, not '2.5'"},
      {{"report", "logons", "--minimum", ""},
       "'--minimum' takes a whole number from -32768 to 32767, not ''"},
      {{"report", "logons", "--text", "a"}, "report logons does not take '--text'"},
      {{"report", "complete", "--minimum", "1"}, "report complete does not take '--minimum'"},
      {{"report", "security", "--from", "1"}, "report security needs '--from N --to N'"},
      {{"report", "security", "--from", "9", "--to", "1"}, "'--from' 9 is above '--to' 1"},
      {{"report", "city", "--text", "spr", "--spacing", "1"}, "report does not take '--spacing'"},
      {{"labels"}, "labels needs '--from N --to N'"},
      {{"labels", "--to", "5"}, "labels needs '--from N --to N'"},
      {{"labels", "--from", "6", "--to", "5"}, "'--from' 6 is above '--to' 5"},
      {{"labels", "--from", "1", "--to", "5", "--spacing", "7"},
       "'--spacing' takes 0 to 6, not '7'"},
      {{"labels", "--from", "1", "--to", "5", "--spacing", "-1"},
       "'--spacing' takes 0 to 6, not '-1'"},
      {{"labels", "--from", "1", "--to", "5", "--text", "x"}, "labels does not take '--text'"},
      {{"templates", "--csv"}, "templates does not take '--csv'"},
      // A sheet of labels: its options, its destinations, its name.
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--pdf", "o.pdf", "--spacing", "2"},
       "'--spacing' is not for a sheet's PDF"},
      {{"labels", "-f1", "-t9", "--sheet", "5160", "--csv"}, "'--csv' is not for a sheet's PDF"},
      {{"labels", "--sheet", "5160", "--pdf", "o.pdf"}, "labels needs '--from N --to N'"},
      {{"labels", "-f1", "-t9", "--outline"}, "'--sheet NAME' is needed with '--pdf FILE'"},
      {{"labels", "-f1", "-t9", "--pdf", "o.pdf"}, "'--sheet NAME' is needed with '--pdf FILE'"},
      {{"labels", "-f1", "-t9", "--sheet", "5160"},
       "a sheet needs '--pdf FILE' or '--printer lp:QUEUE'"},
      {{"labels", "-f1", "-t9", "--sheet", "5160", "-p", "out.prn"},
       "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not 'out.prn'"},
      {{"labels", "-f1", "-t9", "--sheet", "Avery", "--pdf", "o.pdf"},
       "unknown sheet 'Avery' (the sheets: 5160, 5161, 5163, L7160, L7163, or custom:...)"},
      {{"templates", "--sheet", "5160", "--pdf", "o.pdf", "--start-at", "2"},
       "templates does not take '--start-at'"},
      {{"report", "complete", "--pdf", "o.pdf"}, "report does not take '--pdf'"},
      {{"sheets", "5160"}, "sheets does not take '5160'"},
      {{"sheets", "--csv"}, "sheets does not take '--csv'"},
      // Search texts: of the report's length only, as no other can match anybody.
      {{"report", "city"}, "report city needs '--text TEXT'"},
      {{"report", "city", "--text", "sp"}, "'--text' for city takes 3 characters, not 2"},
      {{"report", "city", "--text", "Spring"}, "'--text' for city takes 3 characters, not 6"},
      {{"report", "state", "--text", "p"}, "'--text' for state takes 2 characters, not 1"},
      {{"report", "zip", "--text", ""}, "'--text' for zip takes 5 characters, not 0"},
      {{"report", "zip", "--text", "123456"}, "'--text' for zip takes 5 characters, not 6"},
      {{"report", "city", "--text", "z\xC3\xBC"}, "'--text' for city takes 3 characters, not 2"},
      {{"report", "city", "--text", "\xFF"},
       "'--text' '\xFF' (read as UTF-8) is not text that code page 437 holds"},
      {{"report", "city", "--text", "\xE2\x82\xAC"},
       "'--text' '\xE2\x82\xAC' (read as UTF-8) is not text that code page 437 holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto answer = Answer(c.arguments);
    // Has to be an ASSERT, as the checks below read through the optional. It ends the whole test,
    // so the cases after a wrongly accepted one are not run.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exit_status, 2);
    // A refusal leaves standard output empty, so the message does not end up in a file or pipe
    // that waits for the command's output.
    EXPECT_EQ(answer->to_standard_output, "");
    // The whole text is compared, with the program's name in front and the hint behind: "x" gives
    // "rollbook: unknown command 'x'" and then "Try 'rollbook --help'." on a line of its own.
    EXPECT_EQ(answer->to_standard_error, "rollbook: " + c.line + "\nTry 'rollbook --help'.\n");
  }
}

TEST(CommandLineTest, HelpAndVersionEndWithZeroInEverySpelling) {
  // "--h" is enough because help is the only name in the option table that begins with h; the same
  // holds for "--v" and version below.
  for (const std::string_view help : {"-h", "--help", "--he", "--h"}) {
    const auto answer = Answer({help});
    ASSERT_TRUE(answer.has_value()) << help;
    EXPECT_EQ(answer->exit_status, 0);
    EXPECT_TRUE(answer->to_standard_output.starts_with("Usage: rollbook")) << help;
  }
  for (const std::string_view version : {"-V", "--version", "--v"}) {
    const auto answer = Answer({version});
    ASSERT_TRUE(answer.has_value()) << version;
    EXPECT_EQ(answer->exit_status, 0);
    // Only the major number is fixed, so a new minor version passes and a new major one has to be
    // entered here.
    EXPECT_TRUE(answer->to_standard_output.starts_with("rollbook 1.")) << version;
    EXPECT_TRUE(answer->to_standard_output.ends_with("\n"));
    EXPECT_EQ(answer->to_standard_error, "");
  }
}

// The setting is handed over as an argument and the environment is not changed, so the cases do
// not depend on how the test is started.
TEST(CommandLineTest, HelpEndsWithWhereThePrintoutGoes) {
  // A null setting stands for a variable that is not set, which the help words differently from an
  // empty one although both lead to the same file.
  struct Case {
    const char* setting;
    std::string last_line;
  };
  const Case cases[] = {
      {nullptr, "Printer: ./PRINTER.TXT (ROLLBOOK_PRINTER is not set)\n"},
      {"", "Printer: ./PRINTER.TXT (ROLLBOOK_PRINTER is empty)\n"},
      {"/dev/usb/lp0", "Printer: /dev/usb/lp0 (ROLLBOOK_PRINTER=/dev/usb/lp0)\n"},
      {"-", "Printer: -, standard output (ROLLBOOK_PRINTER=-)\n"},
      {"lp:", "Printer: lp:, the default CUPS queue, as plain text (ROLLBOOK_PRINTER=lp:)\n"},
      {"lp:office",
       "Printer: lp:office, the CUPS queue office, as plain text (ROLLBOOK_PRINTER=lp:office)\n"},
      {"lp-raw:labels",
       "Printer: lp-raw:labels, the CUPS queue labels, as raw printer bytes "
       "(ROLLBOOK_PRINTER=lp-raw:labels)\n"},
      // A setting's control bytes stay on their line.
      {"lp:a\nb\r",
       "Printer: lp:a\\nb\\r, the CUPS queue a\\nb\\r, as plain text "
       "(ROLLBOOK_PRINTER=lp:a\\nb\\r)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_line);
    const auto answer = Answer({"--help"}, c.setting);
    ASSERT_TRUE(answer.has_value());
    // The two line ends require an empty line before the destination, and ends_with requires that
    // nothing follows it. A raw line break from the setting would split the line and fail here.
    EXPECT_TRUE(answer->to_standard_output.ends_with("\n\n" + c.last_line))
        << answer->to_standard_output;
  }
}

// The usage is built from the command, report and option tables: each row shows in it.
TEST(CommandLineTest, HelpShowsEveryCommandReportAndOption) {
  const auto answer = Answer({"--help"});
  ASSERT_TRUE(answer.has_value());
  // A reference into the answer, which therefore has to stay in scope for all the searches below.
  const std::string& text = answer->to_standard_output;
  // Parts that contain a line break also fix where the usage is wrapped and how far the next line
  // is indented. Changing the layout of the help means changing them too.
  for (const std::string_view part : {"rollbook [-C DIR] COMMAND [OPTION]...",
                                      "  report NAME [--minimum N | --from N --to N | --text "
                                      "TEXT]\n         [-p DEST | --csv | --json | --xlsx FILE | "
                                      "--sqlite FILE]\n",
                                      "  labels --from N --to N [--spacing N]\n         [-p DEST | "
                                      "--csv | --json | --xlsx FILE | --sqlite FILE]\n",
                                      "  export [--csv | --json | --xlsx FILE | --sqlite FILE]\n"
                                      "      every member",
                                      "  templates [--spacing N] [-p DEST]\n      the two",
                                      "  labels --from N --to N --sheet SHEET (--pdf FILE | -p "
                                      "lp:QUEUE)\n",
                                      "  templates --sheet SHEET (--pdf FILE | -p lp:QUEUE)\n",
                                      "  sheets\n      list the",
                                      "custom:page=P,grid=AxD,label=WxH",
                                      "    --sheet SHEET",
                                      "    --pdf FILE",
                                      "    --start-at N",
                                      "    --outline",
                                      "-h, --help",
                                      "-V, --version",
                                      "-C, --directory DIR",
                                      "-m, --minimum N",
                                      "-f, --from N",
                                      "-t, --to N",
                                      "    --text TEXT",
                                      "-s, --spacing N",
                                      "0 (none) to 6",
                                      "-p, --printer DEST",
                                      "    --csv",
                                      "    --json",
                                      "    --xlsx FILE",
                                      "    --sqlite FILE",
                                      "USERS.DAT",
                                      "ROLLBOOK_PRINTER",
                                      "PRINTER.TXT",
                                      "  -  ",
                                      "/dev/stdout",
                                      "lp:QUEUE",
                                      "lp-raw:QUEUE",
                                      "Exit status",
                                      "  0 ",
                                      "  1 ",
                                      "  2 ",
                                      "  130 ",
                                      "  128+N ",
                                      "rollbook(1)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  for (const ReportDefinition* report : ReportTable()) {
    // The line break and two spaces in front and the space behind make sure the name starts a row
    // of its own; "city" or "zip" somewhere in a sentence does not count.
    EXPECT_NE(text.find("\n  " + std::string(report->command) + " "), std::string::npos)
        << report->command;
  }
  // City and state take any case and the zip code does not, so the row for five characters goes on
  // with a space where this one has a comma.
  EXPECT_NE(text.find("--text TEXT of 3 characters, any case"), std::string::npos);
  EXPECT_NE(text.find("--text TEXT of 5 characters "), std::string::npos);
}

// The help reads whole on a terminal of 80 columns.
// COMMAND --help (or -h, anywhere among its words) is that command's help: its usage, what it
// does, exactly the options it takes, and an example; --help alone stays the overview.
TEST(CommandLineTest, EachCommandHasItsOwnHelp) {
  // Fetched once so that each command's help can be shown to differ from it; a command without
  // help of its own that fell back to this text would fail below.
  const auto overview = Answer({"--help"});
  ASSERT_TRUE(overview.has_value());
  for (const CommandSpec& command : CommandTable()) {
    // An owned string: the argument lists below hold views of it, and it outlives all of them
    // within the round.
    const std::string name(command.name);
    SCOPED_TRACE(name);
    const auto help = Answer({name, "--help"});
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->exit_status, 0);
    EXPECT_EQ(help->to_standard_error, "");
    const std::string& text = help->to_standard_output;
    EXPECT_TRUE(text.starts_with("Usage: rollbook [-C DIR] " + name)) << text;
    EXPECT_NE(text.find("\nExample:\n  rollbook "), std::string::npos) << text;
    EXPECT_NE(text.find(" " + name), std::string::npos);
    EXPECT_NE(text, overview->to_standard_output);
    for (const OptionSpec& spec : OptionTable()) {
      // Help, the folder and quiet are expected in the help of every command, whether or not its
      // own list names them. Version is not among them, as it stands alone.
      const bool takes = std::ranges::find(command.options, spec.option) != command.options.end() ||
                         spec.option == Option::kHelp || spec.option == Option::kDirectory ||
                         spec.option == Option::kQuiet;
      // Compared with `takes` in both directions, so a missing option fails and so does one too
      // many. The space or line end after the name matters: descriptions mention other options, as
      // in "(with --to)" or "with --sort,", and those must not count as rows.
      EXPECT_EQ(text.find("--" + std::string(spec.name) + " ") != std::string::npos ||
                    text.find("--" + std::string(spec.name) + "\n") != std::string::npos,
                takes)
          << spec.name;
    }
    std::istringstream lines(text);
    // getline drops the line end, so the size is that of the text alone. It counts bytes.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79U) << line;
    // The short form, the option before the command word and an abbreviation must all give the
    // same text to the byte.
    for (const std::vector<std::string_view>& spelling :
         {std::vector<std::string_view>{name, "-h"}, {"-h", name}, {"--he", name}}) {
      const auto same = Answer(spelling);
      ASSERT_TRUE(same.has_value());
      EXPECT_EQ(same->to_standard_output, text);
    }
  }
  // The report's help lists the reports; its words and options may stand with the --help.
  const auto report = Answer({"report", "logons", "--minimum", "3", "--help"});
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->exit_status, 0);
  // The help belongs to the command and not to the report named: asking with logons still lists
  // lost-carriers. The spaces in the text fix the column where the options begin.
  EXPECT_NE(report->to_standard_output.find("  lost-carriers   --minimum N"), std::string::npos);
}

// Seventy-nine leaves the last column of an 80-column terminal free.
TEST(CommandLineTest, EveryHelpLineFitsSeventyNineColumns) {
  const auto answer = Answer({"--help"});
  ASSERT_TRUE(answer.has_value());
  std::istringstream lines(answer->to_standard_output);
  for (std::string line; std::getline(lines, line);) {
    // EXPECT goes on after a failure, so one run names all the lines that are too long.
    EXPECT_LE(line.size(), 79U) << line;
  }
}

}  // namespace
}  // namespace rollbook
