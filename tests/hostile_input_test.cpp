// Input and surroundings no operator means to give: input without end, standard descriptors
// closed at the start, a stop from outside, too little memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"
#include "test_support/printer_files.h"
#include "test_support/sanitizers.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Resident memory of a running process, in KiB; -1 once it is gone.
long ResidentKib(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Waits for `process` to end, at most `patience`; its wait status, or nullopt.
std::optional<int> WaitForEnd(pid_t process, milliseconds patience = VtermSession::kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(process, &status, WNOHANG) == process) return status;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return std::nullopt;
}

// The program started in `folder` with the given descriptors as its standard input, output and
// error (-1: closed).
pid_t StartProgram(const fs::path& folder, int input, int output, int error) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int wanted[3] = {input, output, error};
  // Out of the way of 0 to 2 first, so that placing one cannot close another.
  int moved[3];
  for (int fd = 0; fd < 3; ++fd) moved[fd] = wanted[fd] < 0 ? -1 : fcntl(wanted[fd], F_DUPFD, 10);
  for (int fd = 0; fd < 3; ++fd) {
    if (moved[fd] < 0) {
      close(fd);
    } else {
      dup2(moved[fd], fd);
    }
  }
  if (chdir(folder.c_str()) != 0) _exit(126);
  // A sanitizer build would otherwise keep freed memory back for a while.
  setenv("ASAN_OPTIONS", "quarantine_size_mb=0", 1);
  unsetenv("ROLLBOOK_PRINTER");
  execl(ROLLBOOK_PROGRAM, ROLLBOOK_PROGRAM, static_cast<char*>(nullptr));
  _exit(127);
}

class HostileInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AdoptOrphans(); }
};

// Input that never ends: endless Enter keys from `yes`, endless NUL bytes from /dev/zero, and
// the same with the screen going to a pipe nobody reads. Memory stays flat, and SIGTERM ends
// the program whatever it is doing.
TEST_F(HostileInputTest, EndlessInputTakesNoMoreMemoryAndSigtermEndsIt) {
  struct Case {
    const char* name;
    bool from_yes;
    bool screen_unread;
  };
  const Case cases[] = {
      {"yes ''", true, false},
      {"/dev/zero", false, false},
      {"yes '', screen to a pipe nobody reads", true, true},
      {"/dev/zero, screen to a pipe nobody reads", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    WriteFile(folder / "USERS.DAT", NumberedMembers(3));
    UniqueFd input;
    pid_t yes = -1;
    if (c.from_yes) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      yes = fork();
      if (yes == 0) {
        dup2(ends[1], STDOUT_FILENO);
        execlp("yes", "yes", "", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(ends[1]);
      input = UniqueFd(ends[0]);
    } else {
      input = UniqueFd(open("/dev/zero", O_RDONLY | O_CLOEXEC));
    }
    UniqueFd screen;
    UniqueFd screen_reader;
    if (c.screen_unread) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      screen_reader = UniqueFd(ends[0]);
      screen = UniqueFd(ends[1]);
    } else {
      screen = UniqueFd(open("/dev/null", O_WRONLY | O_CLOEXEC));
    }
    const pid_t program = StartProgram(folder.path(), input.get(), screen.get(), screen.get());
    ASSERT_GT(program, 0);
    std::this_thread::sleep_for(milliseconds(1500));
    const long early = ResidentKib(program);
    std::this_thread::sleep_for(milliseconds(2000));
    const long late = ResidentKib(program);
    ASSERT_GT(early, 0) << "the program ended by itself";
    EXPECT_LT(late - early, 8 * 1024) << early << " KiB, then " << late << " KiB";

    kill(program, SIGTERM);
    const auto status = WaitForEnd(program);
    if (!status) kill(program, SIGKILL);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(*status) || WTERMSIG(*status) == SIGTERM);
    if (yes > 0) {
      kill(yes, SIGKILL);
      waitpid(yes, nullptr, 0);
    }
  }
}

// A descriptor closed at the start is opened on /dev/null: the user file never stands in for
// the keyboard, and neither the user file nor the printer file for the screen.
TEST_F(HostileInputTest, ClosedStandardDescriptorsAreNotTakenByTheProgramsFiles) {
  // Keys that print the complete list and quit, also as the text of a member's name.
  const std::string keys = "\r\r1\r1\r1\r\r13\r7\r ";
  struct Case {
    const char* name;
    bool input_closed, output_closed, error_closed;
  };
  const Case cases[] = {
      {"standard input", true, false, false},
      {"standard output", false, true, false},
      {"standard error", false, false, true},
      {"all three", true, true, true},
  };
  const std::string user_file =
      UserFileBytes({RecordBuilder().FirstName(keys).LastName("\x03" + keys)});
  // The runs take their pauses' full length: all of them at once.
  struct Run {
    TempFolder folder;
    pid_t program = -1;
  };
  std::vector<Run> runs(std::size(cases));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    const fs::path& folder = runs[i].folder.path();
    WriteFile(folder / "USERS.DAT", user_file);
    WriteFile(folder / "keys", keys);
    const UniqueFd input(open((folder / "keys").c_str(), O_RDONLY | O_CLOEXEC));
    const UniqueFd output(open((folder / "screen").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    runs[i].program =
        StartProgram(folder, c.input_closed ? -1 : input.get(), c.output_closed ? -1 : output.get(),
                     c.error_closed ? -1 : output.get());
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path& folder = runs[i].folder.path();
    // With no keys at all, the start-up and title pauses run their full length.
    const auto status = WaitForEnd(runs[i].program, std::chrono::seconds(30));
    if (!status) {
      kill(runs[i].program, SIGKILL);
      waitpid(runs[i].program, nullptr, 0);
      ADD_FAILURE() << "still running";
      continue;
    }
    EXPECT_EQ(FileText(folder / "USERS.DAT"), user_file) << "the user file was written";
    const fs::path printed = folder / "PRINTER.TXT";
    if (c.input_closed) {
      // No keys at all: nothing was chosen, nothing printed.
      EXPECT_FALSE(fs::exists(printed)) << FileText(printed);
    } else {
      ASSERT_TRUE(fs::exists(printed));
      EXPECT_NE(FileText(printed).find("Ardolin RollbookManager"), std::string::npos);
    }
    if (fs::exists(printed)) {
      EXPECT_EQ(FileText(printed).find("Choose 1-"), std::string::npos)
          << "the screen went into the printer file";
    }
  }
}

// Stopped from outside and continued, the program takes its own terminal modes back from the
// shell's and paints the screen again; keys then reach it one by one again.
TEST_F(HostileInputTest, ContinuedAfterAStopFromOutsideTheProgramTakesItsModesBack) {
  VtermSession session(25, 80, NumberedMembers(3));
  ToMainMenu(session);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  const termios program_modes = session.Modes();
  session.Signal(SIGSTOP);
  session.Settle();
  // The shell takes the terminal and puts its own line mode on it.
  session.SetModes(session.initial_modes());
  const std::size_t before = session.bytes_received();
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  session.Settle(milliseconds(300));
  EXPECT_GT(session.bytes_received(), before) << "the screen was not painted again";
  const termios modes = session.Modes();
  EXPECT_EQ(modes.c_lflag, program_modes.c_lflag);
  EXPECT_EQ(modes.c_iflag, program_modes.c_iflag);
  // Left and a digit, without Enter: the answer is edited at once.
  session.SendKeys("\x1b[D9");
  EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 19"))) << Framed(session.Text());
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
  ExpectTerminalRestored(session);
}

// How a run under a limit of data memory ended.
enum class UnderLimit { kNotLoaded, kOutOfMemory, kRan };

// Runs the program under a limit of `limit` bytes of data memory. However it ends, it ends as
// it should and leaves the terminal as it was.
UnderLimit RunUnder(std::uint64_t limit) {
  Launch launch;
  launch.data_limit = limit;
  VtermSession session(25, 80, NumberedMembers(3), "xterm-256color", {}, launch);
  if (session.WaitForText("Valid 'USERS.DAT' file found...", milliseconds(1500))) {
    ToMainMenu(session);
    session.SendKeys("7\r");
    EXPECT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  }
  const auto exit = PressKeysUntilExit(session);
  EXPECT_TRUE(exit.has_value()) << Framed(session.Text());
  if (!exit) return UnderLimit::kRan;
  ExpectTerminalRestored(session);
  const std::string text = session.Text();
  EXPECT_FALSE(ShowsAnywhere(text, "bad_alloc")) << Framed(text);
  EXPECT_FALSE(ShowsAnywhere(text, "cannot drive")) << Framed(text);
  EXPECT_FALSE(ShowsAnywhere(text, "cannot start")) << Framed(text);
  if (ShowsAnywhere(text, "rollbook: out of memory")) {
    EXPECT_TRUE(exit->exited);
    EXPECT_EQ(exit->code, 1);
    return UnderLimit::kOutOfMemory;
  }
  if (ShowsAnywhere(text, "error while loading shared libraries")) return UnderLimit::kNotLoaded;
  // The dynamic loader itself dies by SIGSEGV where a mapping of its own bookkeeping fails
  // just after the last library is mapped, before any of the program runs: nothing is shown
  // but the echo of the keys pressed to end it, as the terminal is still in its own modes.
  if (!exit->exited && exit->signal == SIGSEGV &&
      text.find_first_not_of(" x\n") == std::string::npos) {
    return UnderLimit::kNotLoaded;
  }
  EXPECT_TRUE(exit->exited) << "killed by signal " << exit->signal << Framed(text);
  EXPECT_EQ(exit->code, 0) << Framed(text);
  return UnderLimit::kRan;
}

// Under a limit of data memory too small for the program, it says that memory ran out, in one
// line, ends with status 1 and leaves the terminal as it was; with enough, it runs. The limits
// are swept 128 KiB at a time, then in small steps across the step where the program first
// runs, where the terminal's set-up runs out half way (the span between a limit too small to
// load the libraries and one that runs may be narrower than a large step).
TEST_F(HostileInputTest, TooLittleMemorySaysSoAndRestoresTheTerminal) {
  if (test_support::kSanitized)
    GTEST_SKIP() << "a sanitizer build needs far more memory than the program";
  constexpr std::uint64_t kStep = 128 << 10;
  constexpr std::uint64_t kSmallStep = 8 << 10;
  int out_of_memory = 0;
  std::uint64_t first_run = 0;
  for (std::uint64_t limit = 2 * kStep; limit <= 64 * kStep && first_run == 0; limit += kStep) {
    SCOPED_TRACE(std::to_string(limit >> 10) + " KiB");
    const UnderLimit run = RunUnder(limit);
    if (run == UnderLimit::kOutOfMemory) ++out_of_memory;
    if (run == UnderLimit::kRan) first_run = limit;
  }
  ASSERT_GT(first_run, 0u) << "no limit was large enough";
  for (std::uint64_t limit = first_run - kStep + kSmallStep; limit < first_run;
       limit += kSmallStep) {
    SCOPED_TRACE(std::to_string(limit >> 10) + " KiB");
    if (RunUnder(limit) == UnderLimit::kOutOfMemory) ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0) << "no limit was small enough";
}

}  // namespace
}  // namespace rollbook
