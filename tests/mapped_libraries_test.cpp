// The libraries the program maps: the menus and the printed reports run without those of the
// workbook and the PDF pages, which only their own commands load.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace rollbook
