// The sample file tool as a person runs it: in the board's folder it must never destroy the
// real user file.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;

// The status stays -1 unless the shell ended normally, so it cannot be mistaken for one of the
// tool's own exit codes.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps every byte as it is on disk. A file that cannot be opened reads as an empty
// text and not as an error.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the tool in `folder` with `arguments` (shell words).
ToolRun RunTool(const fs::path& folder, const std::string& arguments) {
  // SAMPLE_TOOL is a string literal joined in by the preprocessor. The cd makes the tool's default
  // path, and both output files, land in the test's folder. The arguments stay unquoted so that
  // the shell splits them: "3 board.dat" arrives as two.
  const std::string command =
      "cd '" + folder.string() + "' && '" SAMPLE_TOOL "' " + arguments + " >tool.out 2>tool.err";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Contents(folder / "tool.out");
  run.err = Contents(folder / "tool.err");
  // The captured output is removed again, which leaves only what the test and the tool put in the
  // folder.
  fs::remove(folder / "tool.out");
  fs::remove(folder / "tool.err");
  return run;
}

// Bytes that one member takes in the file: three members make 1242, sixty make 24840.
constexpr std::size_t kRecordSize = 414;

// Each case starts in a new folder with a file already at the target, so no case sees what an
// earlier one wrote. The text put there is 23 bytes long, which no whole number of records can
// match, so the size alone shows a replacement.
TEST(MakeSampleUsersTest, AnExistingFileIsKeptUnlessReplaceIsGiven) {
  struct Case {
    const char* name;
    std::string arguments;
    const char* target;
    int status;
    bool replaced;
  };
  const Case cases[] = {
      {"the default USERS.DAT", "", "USERS.DAT", 1, false},
      {"a count and the default path", "3", "USERS.DAT", 1, false},
      {"a named path", "3 board.dat", "board.dat", 1, false},
      {"--replace", "--replace 3", "USERS.DAT", 0, true},
      {"--replace after the operands", "3 board.dat --replace", "board.dat", 0, true},
  };
  const std::string real_file = "the board's own members";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempFolder folder;
    std::ofstream(folder / c.target, std::ios::binary) << real_file;
    const ToolRun run = RunTool(folder.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.replaced) {
      EXPECT_EQ(fs::file_size(folder.path() / c.target), 3 * kRecordSize);
      EXPECT_EQ(run.err, "");
    } else {
      // A refused run must leave the old bytes alone, print no success line and name the target in
      // its error, whether the path was given or the default.
      EXPECT_EQ(Contents(folder.path() / c.target), real_file);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("rollbook-sample-users: ") + c.target +
                             " exists and is left as it is (--replace replaces it)\n");
    }
  }
}

TEST(MakeSampleUsersTest, ANewFileIsWritten) {
  const test_support::TempFolder folder;
  const ToolRun run = RunTool(folder.path(), "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "USERS.DAT: 60 members\n");
  EXPECT_EQ(fs::file_size(folder.path() / "USERS.DAT"), 60 * kRecordSize);
}

TEST(MakeSampleUsersTest, HelpAndWrongArguments) {
  const test_support::TempFolder folder;
  const ToolRun help = RunTool(folder.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: rollbook-sample-users [--replace] [COUNT [PATH]]\n"))
      << help.out;
  // These fail at different checks: an unknown option, a COUNT without digits, a third operand,
  // and a number below zero. All of them must give status 2 and end with the same hint.
  for (const char* wrong : {"--force", "many", "1 2 3", "-5"}) {
    SCOPED_TRACE(wrong);
    const ToolRun run = RunTool(folder.path(), wrong);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.ends_with("Try 'rollbook-sample-users --help'.\n")) << run.err;
  }
  // Checked once after all the runs, help included, since they share one folder.
  EXPECT_FALSE(fs::exists(folder.path() / "USERS.DAT")) << "a wrong argument wrote a file";
}

}  // namespace
}  // namespace rollbook
