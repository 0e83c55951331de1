// The libraries the program maps: the menus and the printed reports run without those of the
// workbook and the PDF pages, which only their own commands load; a module that cannot be
// loaded ends its command with one line.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/module_table.h"
#include "test_support/end_to_end/plain_run.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using namespace test_support;  // NOLINT: the harness and its checks

const std::vector<std::string> kOutputLibraries = {"libcairo", "libxlsxwriter", "libfontconfig",
                                                   "rollbook-pdf.so", "rollbook-workbook.so"};

// The files mapped into the running process.
std::string Maps(pid_t process) {
  std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
  return std::string(std::istreambuf_iterator<char>(maps), {});
}

void ExpectNoOutputLibraries(const std::string& maps) {
  ASSERT_NE(maps.find("libncursesw"), std::string::npos) << maps;
  for (const std::string& library : kOutputLibraries) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
  }
}

TEST(MappedLibrariesTest, TheMainMenuMapsNoLibraryOfTheOutputs) {
  VtermSession session(25, 80, NumberedMembers(3));
  ToMainMenu(session);
  ExpectNoOutputLibraries(Maps(session.pid()));
  session.SendKeys("7\r");
  ExpectExit(PressKeysUntilExit(session), 0);
}

// A report command writing into a pipe that is not read until its libraries are looked at:
// the report is longer than the pipe holds, so the program is still running, held up by it.
TEST(MappedLibrariesTest, AReportCommandMapsNoLibraryOfTheOutputs) {
  const TempFolder folder;
  std::ofstream(folder / "USERS.DAT", std::ios::binary) << NumberedMembers(3000);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (chdir(folder.path().c_str()) == 0) {
      execl(ROLLBOOK_PROGRAM, ROLLBOOK_PROGRAM, "report", "complete", "-p", "-", nullptr);
    }
    _exit(127);
  }
  close(out[1]);
  pollfd ready{out[0], POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10'000), 1) << "no output";
  ExpectNoOutputLibraries(Maps(child));
  std::string report;
  char block[65536];
  for (ssize_t got; (got = read(out[0], block, sizeof block)) > 0;) report.append(block, got);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(report.size(), 65536u) << "the report did not outlast the pipe";
}

// The program linked with a folder of modules that lacks the PDF module and holds a workbook
// module of another build: each command that needs one fails with its line, status 1 and
// nothing written.
TEST(MappedLibrariesTest, AModuleThatCannotBeLoadedEndsItsCommandWithOneLine) {
  const std::string folder = REFUSED_MODULES;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"labels", "--from", "1", "--to", "9", "--sheet", "5160", "--pdf", "out.pdf"},
       "rollbook: PDF output: " + folder +
           "/rollbook-pdf.so: cannot open shared object file: No such file or directory\n"},
      {{"templates", "--sheet", "5160", "--pdf", "out.pdf"},
       "rollbook: PDF output: " + folder +
           "/rollbook-pdf.so: cannot open shared object file: No such file or directory\n"},
      {{"export", "--xlsx", "out.xlsx"},
       "rollbook: workbook output: " + folder +
           "/rollbook-workbook.so: a module of another build (0.9 of another build, the "
           "program's " +
           kModuleBuild + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const TempFolder board;
    std::ofstream(board / "USERS.DAT", std::ios::binary) << NumberedMembers(3);
    const PlainRun run = RunProgramToEnd(REFUSING_PROGRAM, board.path(), c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(board.path())) {
      left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"USERS.DAT"});
  }
}

}  // namespace
}  // namespace rollbook
