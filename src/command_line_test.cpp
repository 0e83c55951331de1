#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

std::optional<CommandLineAnswer> Read(std::vector<std::string_view> arguments) {
  return ReadCommandLine(arguments);
}

TEST(CommandLineTest, NoArgumentsRunTheProgram) { EXPECT_FALSE(Read({}).has_value()); }

TEST(CommandLineTest, HelpTellsWhatTheProgramReadsWhereItPrintsAndHowItEnds) {
  const auto answer = Read({"--help"});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->exit_status, 0);
  EXPECT_EQ(answer->to_standard_error, "");
  const std::string& text = answer->to_standard_output;
  EXPECT_TRUE(text.starts_with("Usage: rollbook [--help | --version]\n")) << text;
  for (const std::string_view part :
       {"USERS.DAT", "current folder", "ROLLBOOK_PRINTER", "PRINTER.TXT", "lp:QUEUE",
        "lp: ", "lp-raw:QUEUE", "lp-raw: ", "Exit status", "  0 ", "  1 ", "  2 ", "  130 ",
        "  128+N ", "rollbook(1)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

TEST(CommandLineTest, VersionNamesTheProgram) {
  const auto answer = Read({"--version"});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->exit_status, 0);
  EXPECT_TRUE(answer->to_standard_output.starts_with("rollbook 1.")) << answer->to_standard_output;
  EXPECT_TRUE(answer->to_standard_output.ends_with("\n"));
  EXPECT_EQ(answer->to_standard_error, "");
}

TEST(CommandLineTest, AnyOtherArgumentIsNamedAndRefused) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string named;
  };
  const std::vector<Case> cases = {
      {{"-h"}, "-h"},
      {{"--versions"}, "--versions"},
      {{"USERS.DAT"}, "USERS.DAT"},
      {{""}, ""},
      {{"--help", "extra"}, "extra"},  // a wrong argument wins over --help
      {{"--", "--help"}, "--"},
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
