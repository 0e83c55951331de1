/*
 * Checks ReadCommandLine by its return value alone, since the arguments and the printer setting
 * are both passed in. The Read helper narrows the result to a CommandLineAnswer, so the tests of
 * help, version and refusals first assert that one exists and then look at its status and texts.
 * The menus and a valid command have no such answer and are checked on the variant itself.
 * Refusals and printer lines are written out in full, so a change of their wording has to be made
 * here too.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

// The answer of `arguments`, or nullopt when they ask for the menus or a command.
std::optional<CommandLineAnswer> Read(std::vector<std::string_view> arguments,
                                      const char* printer_setting = nullptr) {
  const CommandLine line = ReadCommandLine(arguments, printer_setting);
  // The answer is copied out here, because the pointer refers into `line`, which ends with this
  // function.
  if (const auto* answer = std::get_if<CommandLineAnswer>(&line)) return *answer;
  return std::nullopt;
}

TEST(CommandLineTest, NoArgumentsRunTheMenus) {
  EXPECT_TRUE(std::holds_alternative<RunMenus>(ReadCommandLine({}, nullptr)));
}

TEST(CommandLineTest, ACommandIsRunAndAWrongOneRefusedWithTheHelpHint) {
  const std::vector<std::string_view> good{"report", "logons", "--minimum", "3"};
  const CommandLine line = ReadCommandLine(good, nullptr);
  ASSERT_TRUE(std::holds_alternative<Command>(line));
  // Compared by address: the command points at the shared report definition instead of holding a
  // copy.
  EXPECT_EQ(std::get<Command>(line).report, &kLogonsReport);
  // The report name is valid but its criterion is missing, so the refusal comes from the command
  // parser and shows that its message gets the program name in front and the hint behind.
  const auto refused = Read({"report", "logons"});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->exit_status, 2);
  EXPECT_EQ(refused->to_standard_output, "");
  EXPECT_EQ(refused->to_standard_error,
            "rollbook: report logons needs '--minimum N'\nTry 'rollbook --help'.\n");
}

TEST(CommandLineTest, HelpEndsWithWhereThePrintoutGoes) {
  struct Case {
    const char* setting;
    std::string last_line;
  };
  // Null and empty name the same file but differ in the brackets. The queue cases cover the
  // default queue, a named one and a raw one.
  const Case cases[] = {
      {nullptr, "Printer: ./PRINTER.TXT (ROLLBOOK_PRINTER is not set)\n"},
      {"", "Printer: ./PRINTER.TXT (ROLLBOOK_PRINTER is empty)\n"},
      {"/dev/usb/lp0", "Printer: /dev/usb/lp0 (ROLLBOOK_PRINTER=/dev/usb/lp0)\n"},
      {"lp:", "Printer: lp:, the default CUPS queue, as plain text (ROLLBOOK_PRINTER=lp:)\n"},
      {"lp:office",
       "Printer: lp:office, the CUPS queue office, as plain text (ROLLBOOK_PRINTER=lp:office)\n"},
      {"lp-raw:labels",
       "Printer: lp-raw:labels, the CUPS queue labels, as raw printer bytes "
       "(ROLLBOOK_PRINTER=lp-raw:labels)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_line);
    const auto answer = Read({"--help"}, c.setting);
    ASSERT_TRUE(answer.has_value());
    // The two newlines demand an empty line between the usage text and the printer line, and
    // ends_with proves that nothing follows it.
    EXPECT_TRUE(answer->to_standard_output.ends_with("\n\n" + c.last_line))
        << answer->to_standard_output;
  }
}

TEST(CommandLineTest, HelpTellsWhatTheProgramReadsWhereItPrintsAndHowItEnds) {
  const auto answer = Read({"--help"});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->exit_status, 0);
  EXPECT_EQ(answer->to_standard_error, "");
  const std::string& text = answer->to_standard_output;
  EXPECT_TRUE(text.starts_with("Usage: rollbook [--help | --version]\n")) << text;
  // Fragments are searched for, so the help can be rearranged around them. The space after "lp: "
  // keeps "lp:QUEUE" from satisfying it, and the spaces around the status numbers keep digits
  // inside other numbers from matching.
  for (const std::string_view part : {"USERS.DAT",
                                      "current folder",
                                      "ROLLBOOK_PRINTER",
                                      "PRINTER.TXT",
                                      "lp:QUEUE",
                                      "lp: ",
                                      "lp-raw:QUEUE",
                                      "lp-raw: ",
                                      "Exit status",
                                      "  0 ",
                                      "  1 ",
                                      "  2 ",
                                      "  130 ",
                                      "  128+N ",
                                      "rollbook(1)",
                                      "rollbook report NAME",
                                      "rollbook labels --from N --to N",
                                      "rollbook templates",
                                      "--csv",
                                      "--printer DEST",
                                      "--spacing N",
                                      "--minimum N",
                                      "--text TEXT",
                                      "complete",
                                      "security",
                                      "city, state, zip",
                                      "messages-read",
                                      "messages-left",
                                      "logons",
                                      "uploads",
                                      "downloads",
                                      "lost-carriers",
                                      "bulletins-read"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

TEST(CommandLineTest, VersionNamesTheProgram) {
  const auto answer = Read({"--version"});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->exit_status, 0);
  // Only the major version is fixed, so a minor release passes, while a 2.x needs this line
  // changed.
  EXPECT_TRUE(answer->to_standard_output.starts_with("rollbook 1.")) << answer->to_standard_output;
  EXPECT_TRUE(answer->to_standard_output.ends_with("\n"));
  EXPECT_EQ(answer->to_standard_error, "");
}

TEST(CommandLineTest, AnyOtherArgumentIsNamedAndRefused) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string named;
  };
  // Near misses as well as strangers: a short form, a longer word beginning with --version, and an
  // empty argument, which is shown as ''. The case with -- shows that it is no end-of-options mark
  // but is refused like the rest.
  const std::vector<Case> cases = {
      {{"-h"}, "-h"},
      {{"--versions"}, "--versions"},
      {{"USERS.DAT"}, "USERS.DAT"},
      {{""}, ""},
      {{"--help", "extra"}, "extra"},  // a wrong argument wins over --help
      {{"--", "--help"}, "--"},
      {{"--help", "report"}, "report"},  // a command word counts only as the first argument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const auto answer = Read(c.arguments);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exit_status, 2);
    EXPECT_EQ(answer->to_standard_output, "");
    EXPECT_EQ(answer->to_standard_error,
              "rollbook: unknown argument '" + c.named + "'\nTry 'rollbook --help'.\n");
  }
}

}  // namespace
}  // namespace rollbook
