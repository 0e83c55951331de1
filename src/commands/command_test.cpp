/*
 * Checks how argument lists are recognised as commands and parsed, without running a command.
 * IsCommand is tried on single words, and ParseCommand through the Parse helper on whole command
 * lines. One test walks the report table itself, and two run lists of cases: lines that must give
 * a certain command and lines that must give a certain error text. A new option or report usually
 * means a new row in one of the lists.
 */
#include "commands/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

// Takes a vector by value so that a test can pass a braced list or a case's own arguments. The
// views point at string literals or table entries, which outlive the call.
std::variant<Command, CommandError> Parse(std::vector<std::string_view> arguments) {
  return ParseCommand(arguments);
}

// The word must match whole and in lower case: "Report", "reports" and "label" are close but
// refused, and so is an option in first place.
TEST(CommandTest, OnlyTheThreeCommandWordsStartACommand) {
  for (const std::string_view word : {"report", "labels", "templates"}) {
    const std::vector<std::string_view> arguments{word};
    EXPECT_TRUE(IsCommand(arguments)) << word;
  }
  for (const std::string_view word : {"--help", "Report", "reports", "label", ""}) {
    const std::vector<std::string_view> arguments{word};
    EXPECT_FALSE(IsCommand(arguments)) << word;
  }
  // An empty argument list must be answered too, without looking at a first word that is not
  // there.
  EXPECT_FALSE(IsCommand(std::span<const std::string_view>{}));
}

// Gives each report just the options its kind of criterion needs. The loop runs over the live
// table, so a report added there is tried without a change here.
TEST(CommandTest, EveryReportOfTheTableIsNamedOnTheCommandLine) {
  for (const ReportDefinition* report : ReportTable()) {
    SCOPED_TRACE(report->name);
    std::vector<std::string_view> arguments{"report", report->command};
    switch (report->kind) {
      case CriterionKind::kConfirm:
        break;
      case CriterionKind::kRange:
        arguments.insert(arguments.end(), {"--from", "1", "--to", "2"});
        break;
      case CriterionKind::kMinimum:
        arguments.insert(arguments.end(), {"--minimum", "1"});
        break;
      case CriterionKind::kTextSearch:
        arguments.insert(arguments.end(), {"--text", "x"});
        break;
    }
    const auto parsed = Parse(arguments);
    // The message after << is evaluated only when the assertion fails. That matters, because
    // std::get<CommandError> would throw on a parse that succeeded.
    ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<CommandError>(parsed).message;
    // Compares addresses: the command has to point at the table's own entry, not at a copy.
    EXPECT_EQ(std::get<Command>(parsed).report, report);
  }
}

TEST(CommandTest, TheAnswersAreThoseTheMenusWouldTake) {
  // What each command line should produce. A spacing of 3 is the default without --spacing. The
  // printer tells an option that was not given (nullopt) from one given empty, as "--printer="
  // does.
  struct Case {
    std::vector<std::string_view> arguments;
    Command::Kind kind;
    std::int16_t minimum, maximum;
    std::string text;
    std::int16_t spacing;
    std::optional<std::string> printer;
    bool csv;
  };
  using K = Command::Kind;
  // The rows cover both ends of the 16-bit range, a leading plus, --name=value beside --name
  // value, --to before --from and a range of one level. "report complete" expects a minimum of 1
  // because that report is run with a fixed answer. The row with ü needs a UTF-8 locale in force.
  const Case cases[] = {
      {{"report", "complete"}, K::kReport, 1, 0, "", 3, std::nullopt, false},
      {{"report", "logons", "--minimum", "0"}, K::kReport, 0, 0, "", 3, std::nullopt, false},
      {{"report", "logons", "--minimum=-32768"}, K::kReport, -32768, 0, "", 3, std::nullopt, false},
      {{"report", "uploads", "--minimum", "+32767", "--csv"},
       K::kReport,
       32767,
       0,
       "",
       3,
       std::nullopt,
       true},
      {{"report", "security", "--to", "5", "--from", "-5"},
       K::kReport,
       -5,
       5,
       "",
       3,
       std::nullopt,
       false},
      {{"report", "security", "--from", "7", "--to", "7"},
       K::kReport,
       7,
       7,
       "",
       3,
       std::nullopt,
       false},
      // City and state fold the letters a to z, as their prompts do; the zip code keeps case.
      {{"report", "city", "--text", "spr"}, K::kReport, 0, 0, "SPR", 3, std::nullopt, false},
      {{"report", "state", "--text=pa"}, K::kReport, 0, 0, "PA", 3, std::nullopt, false},
      {{"report", "zip", "--text", "ab1c2"}, K::kReport, 0, 0, "ab1c2", 3, std::nullopt, false},
      {{"report", "zip", "--text", ""}, K::kReport, 0, 0, "", 3, std::nullopt, false},
      // Typed in UTF-8, compared in code page 437: ü is byte 81, and is not upper-cased.
      {{"report", "city", "--text", "z\xC3\xBCr"},
       K::kReport,
       0,
       0,
       "Z\x81R",
       3,
       std::nullopt,
       false},
      {{"report", "complete", "--printer", "lp:office"},
       K::kReport,
       1,
       0,
       "",
       3,
       "lp:office",
       false},
      {{"report", "complete", "--printer="}, K::kReport, 1, 0, "", 3, "", false},
      {{"labels", "--from", "0", "--to", "0"}, K::kLabels, 0, 0, "", 3, std::nullopt, false},
      {{"labels", "--from", "-1", "--to", "9", "--spacing", "0", "--csv"},
       K::kLabels,
       -1,
       9,
       "",
       0,
       std::nullopt,
       true},
      {{"templates"}, K::kTemplates, 0, 0, "", 3, std::nullopt, false},
      {{"templates", "--spacing", "6", "--printer", "out.prn"},
       K::kTemplates,
       0,
       0,
       "",
       6,
       "out.prn",
       false},
  };
  for (const Case& c : cases) {
    // Only the last argument marks a failing case, and two rows end in "--csv"; tell those apart
    // by the values in the failure.
    SCOPED_TRACE(c.arguments.back());
    const auto parsed = Parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<CommandError>(parsed).message;
    const Command& command = std::get<Command>(parsed);
    EXPECT_EQ(command.kind, c.kind);
    // Labels keep their levels in range and reports in criterion. Templates have neither, so the
    // zeros in their rows are placeholders that are not compared.
    if (c.kind == K::kLabels) {
      EXPECT_EQ(command.range.minimum, c.minimum);
      EXPECT_EQ(command.range.maximum, c.maximum);
    } else if (c.kind == K::kReport) {
      EXPECT_EQ(command.criterion.minimum, c.minimum);
      EXPECT_EQ(command.criterion.maximum, c.maximum);
      EXPECT_EQ(command.criterion.text, c.text);
    }
    EXPECT_EQ(command.spacing.lines, c.spacing);
    EXPECT_EQ(command.printer, c.printer);
    // The csv column only tells whether some table output was chosen; its format is not looked at.
    EXPECT_EQ(command.table.has_value(), c.csv);
  }
}

// Messages are compared in full, so a change of wording in the parser or the builders has to be
// made here as well.
TEST(CommandTest, AWrongOrMissingArgumentIsNamed) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string message;
  };
  // Written out by hand instead of taken from ReportNames(), so the test also pins the names and
  // their order. A new report must be added here.
  const std::string names =
      "complete, security, city, state, zip, messages-read, messages-left, logons, uploads, "
      "downloads, lost-carriers, bulletins-read";
  // Several rows pin which error wins: "report logons --text a" is told of the option it does not
  // take, not of the missing --minimum. Others sit just past a limit, such as 32768 for a number
  // and 7 or -1 for the spacing. The byte \xFF is never valid in UTF-8, while \xE2\x82\xAC is the
  // euro sign, a valid character that code page 437 lacks.
  const Case cases[] = {
      {{"report"}, "report needs the name of a report: " + names},
      {{"report", "--csv"}, "report needs the name of a report: " + names},
      {{"report", "everyone"}, "unknown report 'everyone' (the reports: " + names + ")"},
      {{"report", "Complete"}, "unknown report 'Complete' (the reports: " + names + ")"},
      {{"report", "logons"}, "report logons needs '--minimum N'"},
      {{"report", "logons", "--minimum"}, "'--minimum' needs a value"},
      {{"report", "logons", "--minimum", "abc"},
       "'--minimum' takes a whole number from -32768 to 32767, not 'abc'"},
      {{"report", "logons", "--minimum", "32768"},
       "'--minimum' takes a whole number from -32768 to 32767, not '32768'"},
      {{"report", "logons", "--minimum", "2.5"},
       "'--minimum' takes a whole number from -32768 to 32767, not '2.5'"},
      {{"report", "logons", "--minimum", ""},
       "'--minimum' takes a whole number from -32768 to 32767, not ''"},
      {{"report", "logons", "--minimum", "1", "--minimum", "2"}, "'--minimum' is given twice"},
      {{"report", "logons", "--text", "a"}, "report logons does not take '--text'"},
      {{"report", "complete", "--minimum", "1"}, "report complete does not take '--minimum'"},
      {{"report", "complete", "extra"}, "report complete does not take 'extra'"},
      {{"report", "complete", "--csv=yes"}, "'--csv' takes no value"},
      {{"report", "security", "--from", "1"}, "report security needs '--from N --to N'"},
      {{"report", "security", "--from", "9", "--to", "1"}, "'--from' 9 is above '--to' 1"},
      {{"report", "city"}, "report city needs '--text TEXT'"},
      {{"report", "city", "--text", "\xFF"},
       "'--text' '\xFF' is not text that code page 437 holds"},
      {{"report", "city", "--text", "\xE2\x82\xAC"},
       "'--text' '\xE2\x82\xAC' is not text that code page 437 holds"},
      {{"report", "city", "--text", "spr", "--spacing", "1"},
       "report city does not take '--spacing'"},
      {{"labels"}, "labels needs '--from N --to N'"},
      {{"labels", "--to", "5"}, "labels needs '--from N --to N'"},
      {{"labels", "--from", "6", "--to", "5"}, "'--from' 6 is above '--to' 5"},
      {{"labels", "--from", "1", "--to", "5", "--spacing", "7"},
       "'--spacing' takes 0 to 6, not '7'"},
      {{"labels", "--from", "1", "--to", "5", "--spacing", "-1"},
       "'--spacing' takes 0 to 6, not '-1'"},
      {{"labels", "--from", "1", "--to", "5", "--text", "x"}, "labels does not take '--text'"},
      {{"templates", "--csv"}, "templates does not take '--csv'"},
      {{"templates", "--spacing"}, "'--spacing' needs a value"},
      {{"templates", "--printer"}, "'--printer' needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto parsed = Parse(c.arguments);
    // Has to be an ASSERT: it leaves the test before std::get<CommandError> could throw on a
    // command line that was wrongly accepted.
    ASSERT_TRUE(std::holds_alternative<CommandError>(parsed));
    EXPECT_EQ(std::get<CommandError>(parsed).message, c.message);
  }
}

}  // namespace
}  // namespace rollbook
