// The bash completion (completion/rollbook) run by bash: its lists are the program's tables of
// commands, reports, options and sheets, and folders and files are offered where an option
// takes one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "commands/command_options.h"
#include "commands/command_table.h"
#include "commands/member_order.h"
#include "reports/report_table.h"
#include "sheets/sheet_table.h"
#include "test_support/temp_folder.h"
#include "userfile/member_fields.h"

namespace rollbook {
namespace {

using Words = std::set<std::string>;

// Quotes a word for the shell and hides the Quoted functions of the command options in this
// namespace. The word itself must hold no single quote, which would end the quoting early.
std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// What the completion function offers for the command line `words`, the last of them the word
// being completed, run by bash in `folder`.
Words Completed(const std::vector<std::string>& words, const std::string& folder = "/") {
  // The script is in single quotes, so the shell of popen leaves "$@" and $# to the inner bash.
  // There "bash" becomes $0 and "rollbook" the first word of COMP_WORDS. For {"report", "lo"} $#
  // is 3, so COMP_CWORD is 2 and points at "lo".
  std::string command = "cd " + Quoted(folder) + " && bash --norc --noprofile -c " +
                        Quoted("source " ROLLBOOK_COMPLETION
                               "; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _rollbook;"
                               " printf \"%s\\n\" \"${COMPREPLY[@]}\"") +
                        " bash rollbook";
  for (const std::string& word : words) command += " " + Quoted(word);
  FILE* bash = ::popen(command.c_str(), "r");
  Words offered;
  if (bash == nullptr) return offered;
  char line[4096];
  while (std::fgets(line, sizeof line, bash) != nullptr) {
    std::string word(line);
    if (word.ends_with('\n')) word.pop_back();
    // With nothing to offer, printf still writes one empty line. Skipping it turns that case into
    // the empty set that the tests compare with.
    if (!word.empty()) offered.insert(word);
  }
  EXPECT_EQ(::pclose(bash), 0) << command;
  return offered;
}

// The three names set here are offered after a command although no command's list holds them.
// --version is absent because it is expected only where no command has been given.
Words LongNames(const CommandSpec& command) {
  Words names{"--directory", "--help", "--quiet"};
  for (const Option option : command.options) names.insert("--" + std::string(SpecOf(option).name));
  return names;
}

TEST(CompletionTest, TheListsAreTheProgramsTables) {
  Words commands;
  for (const CommandSpec& command : CommandTable()) commands.insert(std::string(command.name));
  EXPECT_EQ(Completed({""}), commands);
  EXPECT_EQ(Completed({"-C", "/srv", ""}), commands) << "after the folder of -C";
  Words reports;
  for (const ReportDefinition* report : ReportTable()) reports.insert(std::string(report->command));
  EXPECT_EQ(Completed({"report", ""}), reports);
  EXPECT_EQ(Completed({"report", "--from", "1", ""}), reports) << "an option's value is no word";
  EXPECT_EQ(Completed({"report", "logons", ""}), Words{}) << "one report name";
  for (const CommandSpec& command : CommandTable()) {
    SCOPED_TRACE(command.name);
    EXPECT_EQ(Completed({std::string(command.name), "--"}), LongNames(command));
  }
  EXPECT_EQ(Completed({"--"}), (Words{"--directory", "--help", "--quiet", "--version"}));
  // "custom:" is expected besides the names in the sheet table, as the start of a value that the
  // user finishes.
  Words sheets{"custom:"};
  for (const Sheet& sheet : SheetTable()) sheets.insert(std::string(sheet.name));
  EXPECT_EQ(Completed({"labels", "--sheet", ""}), sheets);
  Words fields;
  for (const MemberField& field : MemberFields()) fields.insert(SortName(field));
  EXPECT_EQ(Completed({"export", "--sort", ""}), fields);
  // The earlier --sort and the short option with its value must not disturb the last word: "l" is
  // still completed as a sort name.
  EXPECT_EQ(Completed({"labels", "--sort", "zip-code", "-f", "1", "--sort", "l"}),
            (Words{"last-name", "lost-carriers"}));
}

TEST(CompletionTest, PartialWordsAreCompletedAndFilesAndFoldersOffered) {
  EXPECT_EQ(Completed({"la"}), Words{"labels"});
  EXPECT_EQ(Completed({"report", "lo"}), (Words{"logons", "lost-carriers"}));
  EXPECT_EQ(Completed({"report", "logons", "--m"}), Words{"--minimum"});
  EXPECT_EQ(Completed({"labels", "--st"}), Words{"--start-at"});
  EXPECT_EQ(Completed({"labels", "--sheet", "L7"}), (Words{"L7160", "L7163"}));
  EXPECT_EQ(Completed({"report", "logons", "--minimum", ""}), Words{}) << "a number";
  // A folder of its own makes the answers exact: it holds one folder and one file, whose names
  // start with different letters.
  const test_support::TempFolder folder;
  std::filesystem::create_directory(folder / "board");
  std::FILE* made = std::fopen((folder / "members.xlsx").c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  const std::string here = folder.path().string();
  EXPECT_EQ(Completed({"-C", "bo"}, here), Words{"board"});
  EXPECT_EQ(Completed({"export", "--xlsx", "mem"}, here), Words{"members.xlsx"});
  // The value of -p may be a queue or a file, so "l" brings the two queue prefixes and "m" the
  // file.
  EXPECT_EQ(Completed({"report", "complete", "-p", "l"}, here), (Words{"lp:", "lp-raw:"}));
  EXPECT_EQ(Completed({"report", "complete", "-p", "m"}, here), Words{"members.xlsx"});
}

}  // namespace
}  // namespace rollbook
