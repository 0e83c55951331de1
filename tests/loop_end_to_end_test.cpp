// The program as one loop, seen from outside: idle, it sleeps; a terminating signal ends it
// wherever it stands, also while the terminal takes nothing and while a pass prints nothing;
// the signal policy serves the commands as it serves the menus; stops are the program's own
// and a parent's ignored stop stays ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/end_to_end/reliability_support.h"
#include "test_support/end_to_end/session_steps.h"
#include "test_support/printer_files.h"
#include "test_support/signal_sender.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

constexpr milliseconds kPatience{10'000};

// Waits, as briefly as it can, until `done` holds; false when it did not within the patience.
bool SpinUntil(const std::function<bool()>& done) {
  return test_support::SpinUntil(done, kPatience);
}

// The process's state letter in /proc: S sleeping, T stopped, Z ended and not yet reaped.
char StateOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string pid;
  std::string name;
  std::string state;
  stat >> pid >> name >> state;
  return state.empty() ? '?' : state.front();
}

// The times the process's threads gave up the processor of their own accord: each is a wake-up
// from a sleep.
long WakeUps(pid_t process) {
  long total = 0;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(process) + "/task")) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:")) total += std::stol(line.substr(24));
    }
  }
  return total;
}

TEST(LoopEndToEndTest, AnIdleMenuWakesTheProgramForNothing) {
  VtermSession session(25, 80, NumberedMembers(3));
  ToMainMenu(session);
  session.Settle(milliseconds(300));
  const long before = WakeUps(session.pid());
  // A few seconds at the menu, nobody typing.
  std::this_thread::sleep_for(milliseconds(3000));
  EXPECT_EQ(WakeUps(session.pid()) - before, 0);
  EXPECT_EQ(StateOf(session.pid()), 'S');
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
}

// The terminal stops reading (a stalled link): the screen's writes wait, and a SIGTERM still
// ends the program at once, without the terminal taking another byte.
TEST(LoopEndToEndTest, ATerminatingSignalEndsTheProgramWhileTheScreenTakesNothing) {
  VtermSession session(25, 80, NumberedMembers(3));
  ToMainMenu(session);
  // Every change of size paints the whole screen again; nobody reads what is painted. Far more
  // paints than the terminal holds.
  for (int paint = 0; paint < 200; ++paint) {
    session.Resize(paint % 2 == 0 ? 24 : 25, 80);
    ASSERT_TRUE(SpinUntil([&] { return SleepsInPpoll(session.pid()); }));
  }
  ::kill(session.pid(), SIGTERM);
  EXPECT_TRUE(SpinUntil([&] { return StateOf(session.pid()) == 'Z'; }))
      << "still running after SIGTERM with the screen's writes held up";
  ExpectExit(session.WaitForExit(), 128 + SIGTERM);
  // The modes are the terminal's own and are back; the sequence that leaves the alternate
  // screen was one the terminal did not take.
  const termios now = session.Modes();
  EXPECT_EQ(now.c_lflag, session.initial_modes().c_lflag);
  EXPECT_EQ(now.c_iflag, session.initial_modes().c_iflag);
  EXPECT_EQ(now.c_oflag, session.initial_modes().c_oflag);
}

// A shell without job control left SIGTSTP ignored: Ctrl+Z and a stop signal from outside
// leave the program running, and it goes on answering keys.
TEST(LoopEndToEndTest, AStopThatTheParentIgnoredStaysIgnored) {
  Launch launch;
  launch.ignored_signals = {SIGTSTP};
  VtermSession session(25, 80, NumberedMembers(3), "xterm-256color", {}, launch);
  ToMainMenu(session);
  session.SendKeys("\x1a");
  session.Signal(SIGTSTP);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  EXPECT_NE(StateOf(session.pid()), 'T');
  EXPECT_TRUE(session.alternate_screen());
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
  ExpectTerminalRestored(session);
}

// Stop signals from outside, hundreds in a row, each with a continue and every third with a
// change of size: the program stops and goes on in its loop, never inside a handler, and
// comes out of it whole (a sanitizer build checks every step).
TEST(LoopEndToEndTest, AFloodOfStopsAndWindowChangesLeavesTheProgramWhole) {
  VtermSession session(25, 80, NumberedMembers(3));
  ToMainMenu(session);
  for (int stop = 0; stop < 300; ++stop) {
    session.Signal(SIGTSTP);
    if (stop % 3 == 0) session.Resize(stop % 2 == 0 ? 24 : 25, 80);
    session.Signal(SIGCONT);
  }
  session.Resize(25, 80);
  session.Signal(SIGCONT);
  // Whatever the last signal found, the program is running or stopped by its own stop.
  if (StateOf(session.pid()) == 'T') session.Signal(SIGCONT);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
  ExpectTerminalRestored(session);
}

// The bytes the process has read so far, as /proc tells.
std::int64_t BytesRead(pid_t process) {
  std::ifstream io("/proc/" + std::to_string(process) + "/io");
  std::string name;
  std::int64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

// The text with the time of its report date line (two runs may fall in different seconds)
// masked, its length kept.
std::string WithoutTime(std::string text) {
  constexpr std::string_view kDateLine = "Report Date ";
  const std::size_t at = text.find(kDateLine);
  if (at == std::string::npos) return text;
  const std::size_t end = text.find('\r', at);
  for (std::size_t masked = at + kDateLine.size(); masked < end && masked < text.size(); ++masked) {
    text[masked] = '#';
  }
  return text;
}

// A command run in `folder` with standard output into `output` and a file size limit.
struct CommandRun {
  int status = -1;
  std::string err;
};

CommandRun RunCommand(const fs::path& folder, const std::vector<std::string>& arguments,
                      const fs::path& output, rlim_t file_size_limit) {
  const fs::path err_path = folder / "stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const rlimit limit{file_size_limit, file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(125);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    unsetenv("ROLLBOOK_PRINTER");
    std::vector<char*> argv{const_cast<char*>(ROLLBOOK_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(ROLLBOOK_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  CommandRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = FileText(err_path);
  return run;
}

// Under `ulimit -f` a command's printer file or CSV stops at the limit: the longest prefix
// that fits, a line that says what failed and why, status 1; never killed by SIGXFSZ.
TEST(LoopEndToEndTest, ACommandAtTheFileSizeLimitFailsWithALineAndThePrefixThatFits) {
  constexpr rlim_t kLimit = 20 * 1024;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* written;  // the file the command writes, in the folder
    const char* err;
  };
  const Case cases[] = {
      {"printer file",
       {"report", "complete", "--printer", "./x"},
       "x",
       "rollbook: printer ./x: File too large\n"},
      {"csv",
       {"report", "complete", "--csv"},
       "out.csv",
       "rollbook: standard output: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    WriteFileText(folder / "USERS.DAT", NumberedMembers(3000));
    const CommandRun whole =
        RunCommand(folder.path(), c.arguments, folder / "whole.out", RLIM_INFINITY);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string all = FileText(folder / (c.written == std::string("x") ? "x" : "whole.out"));
    ASSERT_GT(all.size(), kLimit);
    fs::remove(folder / "x");
    const CommandRun limited = RunCommand(folder.path(), c.arguments, folder / "out.csv", kLimit);
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.err, c.err);
    EXPECT_EQ(WithoutTime(FileText(folder / c.written)), WithoutTime(all.substr(0, kLimit)));
  }
}

// Waits for `child` to end; one that goes on is killed, so that no test leaves it running.
// True when it ended by itself; `status` is its wait status either way.
bool EndsOrIsKilled(pid_t child, int& status) {
  if (SpinUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) return true;
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return false;
}

// A pass that selects nobody prints nothing after its header, and still hears a signal within
// a block of records: here over a user file far larger than the pass could read meanwhile.
TEST(LoopEndToEndTest, APassThatPrintsNothingEndsOnASignal) {
  const TempFolder folder;
  {
    const int file = open((folder / "USERS.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    // Sparse: records of zero bytes, whose counts qualify nobody.
    ASSERT_EQ(ftruncate(file, off_t{1} << 40), 0);
    close(file);
  }
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    execl(ROLLBOOK_PROGRAM, ROLLBOOK_PROGRAM, "report", "logons", "--minimum", "1", "--printer",
          "./x", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once it has read a good many records, the pass is under way.
  const bool reading = SpinUntil([&] { return BytesRead(child) > (std::int64_t{64} << 20); });
  EXPECT_TRUE(reading) << "the pass never read the user file";
  kill(child, SIGTERM);
  int status = 0;
  const bool ended = EndsOrIsKilled(child, status);
  ASSERT_TRUE(ended) << "the pass went on after SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

// A spooler that never answers: a signal ends `lp` and the program, and no job is handed over.
TEST(LoopEndToEndTest, ASignalEndsAnLpThatNeverReturnsAndTheRun) {
  const TempFolder folder;
  const TempFolder bin;
  WriteFileText(folder / "USERS.DAT", NumberedMembers(3));
  WriteFileText(bin / "lp", "#!/bin/sh\necho $$ > \"$LP_PID\"\nexec sleep 600\n");
  fs::permissions(bin / "lp", fs::perms::owner_all);
  const fs::path lp_pid = folder / "lp.pid";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("LP_PID", lp_pid.c_str(), 1);
    execl(ROLLBOOK_PROGRAM, ROLLBOOK_PROGRAM, "report", "complete", "--printer",
          "lp:", static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_t lp = 0;
  const bool started = SpinUntil([&] {
    std::ifstream file(lp_pid);
    return static_cast<bool>(file >> lp) && SleepsInPpoll(child);
  });
  EXPECT_TRUE(started) << "lp was never started";
  kill(child, SIGTERM);
  int status = 0;
  const bool ended = EndsOrIsKilled(child, status);
  const bool lp_left = lp > 0 && kill(lp, 0) == 0;
  if (lp_left) kill(lp, SIGKILL);
  ASSERT_TRUE(ended) << "the program waited on for lp after SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_FALSE(lp_left) << "lp still running";
}

}  // namespace
}  // namespace rollbook
