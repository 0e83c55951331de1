// Job control as an operator meets it under a shell: Ctrl+Z stops a print at once and `fg`
// prints the rest, bytes as an uninterrupted print's; a stop taken back by SIGCONT before it was
// taken is no stop; continued in the background the program leaves the terminal alone until
// `fg`; a parent's ignored SIGINT stays ignored; and the terminal is put back also when its
// output was stopped with Ctrl+S.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "test_support/end_to_end/plain_run.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/end_to_end/session_steps.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

constexpr milliseconds kPatience{10'000};
constexpr int kMembers = 3000;

// Sequences only the program sends: the alternate screen, keypad transmit mode and xterm's
// mode 1036, and its main menu.
constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
constexpr std::string_view kKeypadOn = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadOff = "\x1b[?1l\x1b>";
constexpr std::string_view kAltSaved = "\x1b[?1036s";
constexpr std::string_view kAltRestored = "\x1b[?1036r";

// The process's state letter in /proc: S sleeping, T stopped.
char StateOf(pid_t process) {
  // Read in one call: a process that ends meanwhile gives nothing.
  char buffer[512];
  const int fd = ::open(("/proc/" + std::to_string(process) + "/stat").c_str(), O_RDONLY);
  if (fd < 0) return '?';
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return '?';
  const std::string text(buffer, static_cast<std::size_t>(got));
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The printout as it would be at any moment: the time of the report's date line left out.
std::string Timeless(std::string printout) {
  const std::size_t date = printout.find("Report Date ");
  if (date != std::string::npos) printout.erase(date, printout.find('\r', date) - date);
  return printout;
}

// Two printouts of one report, made moments apart.
bool SamePrint(const std::string& printed, const std::string& whole) {
  return printed.size() == whole.size() && Timeless(printed) == Timeless(whole);
}

// The complete list printed to a named pipe that the test reads only when it says, the program
// started by a shell with job control (`bash -i`) or by the stand-in shell.
class ShellPrint {
 public:
  enum class Shell { kBash, kStandIn };

  explicit ShellPrint(Shell shell)
      : session_(25, 80, NumberedMembers(kMembers), "xterm-256color",
                 {{"ROLLBOOK_PRINTER", "printer.fifo"}}, LaunchFor(shell)) {}

  VtermSession& session() { return session_; }
  FifoReader& printer() { return *printer_; }
  pid_t program() const { return session_.program_pid(); }

  // The report printing, held up by a printer that has stopped reading.
  void StartAndStall() {
    StartCompleteList(session_);
    ASSERT_TRUE(printer_->ReadAtLeast(20'000)) << printer_->bytes().size();
  }

  // What a whole print of the report sends, from the same user file by the command.
  std::string WholePrint() {
    const PlainRun run = RunToEnd(session_.directory(), {"report", "complete", "-p", "whole.prn"});
    EXPECT_EQ(run.status, 0) << run.err;
    return FileText(session_.directory() / "whole.prn");
  }

  // Reads the printer until it has sent `size` bytes, the terminal read all the while.
  bool PrintTo(std::size_t size) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (printer_->bytes().size() < size) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      printer_->ReadAtLeast(size, milliseconds(20));
      session_.Settle(milliseconds(1));
    }
    return true;
  }

 private:
  Launch LaunchFor(Shell shell) {
    Launch launch;
    launch.from_shell = shell == Shell::kBash;
    launch.stand_in_shell = shell == Shell::kStandIn;
    launch.prepare = [this](const std::filesystem::path& directory) {
      printer_.emplace(directory / "printer.fifo");
    };
    return launch;
  }

  std::optional<FifoReader> printer_;
  VtermSession session_;
};

class JobControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AdoptOrphans(); }
};

// Typed once, or twice before the first is taken (one stop, one `fg`).
TEST_F(JobControlTest, CtrlZStopsAPrintAtOnceAndFgPrintsTheRestAsAWholePrint) {
  for (const std::string_view stop : {"\x1a", "\x1a\x1a"}) {
    SCOPED_TRACE(stop.size() == 1 ? "Ctrl+Z" : "Ctrl+Z twice");
    ShellPrint run(ShellPrint::Shell::kBash);
    run.StartAndStall();
    if (HasFatalFailure()) return;
    const std::string whole = run.WholePrint();
    const pid_t program = run.program();
    ASSERT_GT(program, 0);
    // The printer still takes nothing: the stop comes in the middle of the print.
    run.session().SendKeys(stop);
    ASSERT_TRUE(SpinUntil([&] { return StateOf(program) == 'T'; }, kPatience))
        << "not stopped during the print";
    ASSERT_TRUE(run.session().WaitForText("Stopped")) << Framed(run.session().Text());
    EXPECT_FALSE(run.session().alternate_screen());
    run.session().Settle();
    run.session().SendKeys("fg\r");
    ASSERT_TRUE(run.PrintTo(whole.size())) << run.printer().bytes().size();
    run.session().Settle(milliseconds(300));
    EXPECT_TRUE(SamePrint(run.printer().bytes(), whole)) << "the print differs from a whole one";
    EXPECT_NE(StateOf(program), 'T') << "stopped again";
    EXPECT_EQ(CountOf(run.session().received(), "Stopped"), 1u);
    EXPECT_TRUE(run.session().alternate_screen());
    kill(program, SIGTERM);
    EXPECT_TRUE(SpinUntil([&] { return StateOf(program) == '?'; }, kPatience));
  }
}

// The bytes the process has read so far (its user file, in blocks of records, nearly all).
long long BytesRead(pid_t process) {
  char buffer[1024];
  const int fd = ::open(("/proc/" + std::to_string(process) + "/io").c_str(), O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return -1;
  const std::string text(buffer, static_cast<std::size_t>(got));
  const std::size_t at = text.find("rchar: ");
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + 7));
}

// A print that the printer never holds up (a file) is stopped by Ctrl+Z within a block of
// members: the program, held by SIGSTOP in the middle of its pass while Ctrl+Z is typed, stops
// itself once continued, before the pass is over; continued again it prints the rest.
TEST_F(JobControlTest, CtrlZStopsAPrintToAFastPrinterWithinABlockOfMembers) {
  constexpr int kManyMembers = 200'000;
  const std::string members = NumberedMembers(kManyMembers);
  Launch launch;
  launch.stand_in_shell = true;
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 5) << "every pass ended before it could be held";
    VtermSession session(25, 80, members, "xterm-256color", {{"ROLLBOOK_PRINTER", "out.prn"}},
                         launch);
    const auto printed = [&] { return FileText(session.directory() / "out.prn"); };
    StartCompleteList(session, "");
    if (HasFatalFailure()) return;
    const pid_t program = session.program_pid();
    ASSERT_GT(program, 0);
    const long long before = BytesRead(program);
    session.SendKeys("\r");
    // Held once its pass has begun.
    ASSERT_TRUE(SpinUntil([&] { return BytesRead(program) > before + (1 << 20); }, kPatience));
    kill(program, SIGSTOP);
    ASSERT_TRUE(SpinUntil([&] { return StateOf(program) == 'T'; }, kPatience));
    const long long held_at = BytesRead(program);
    if (held_at >= static_cast<long long>(members.size())) {
      kill(program, SIGKILL);
      continue;
    }
    session.SendKeys("\x1a");
    kill(program, SIGCONT);
    ASSERT_TRUE(SpinUntil([&] { return StateOf(program) == 'T'; }, kPatience)) << "not stopped";
    EXPECT_LT(BytesRead(program), static_cast<long long>(members.size()))
        << "stopped only after the pass";
    // Stopped by its own stop: the terminal was handed back first.
    session.Settle();
    EXPECT_FALSE(session.alternate_screen());
    const std::size_t stopped_with = printed().size();
    const PlainRun whole = RunToEnd(session.directory(), {"report", "complete", "-p", "whole.prn"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string whole_print = FileText(session.directory() / "whole.prn");
    EXPECT_LT(stopped_with, whole_print.size());
    kill(program, SIGCONT);
    ASSERT_TRUE(SpinUntil([&] { return printed().size() >= whole_print.size(); }, kPatience));
    session.Settle(milliseconds(200));
    EXPECT_TRUE(SamePrint(printed(), whole_print)) << "the print differs from a whole one";
    EXPECT_NE(StateOf(program), 'T');
    kill(program, SIGTERM);
    ExpectExit(session.WaitForExit(kPatience), 128 + SIGTERM);
    return;
  }
}

// SIGTSTP from outside and SIGCONT 5 ms later, the program's group not orphaned and nobody
// taking the terminal from it: whether or not the stop was taken before SIGCONT came, the
// program goes on, and the print is whole.
TEST_F(JobControlTest, AStopTakenBackBySigcontLeavesThePrintGoing) {
  ShellPrint run(ShellPrint::Shell::kStandIn);
  run.StartAndStall();
  if (HasFatalFailure()) return;
  const std::string whole = run.WholePrint();
  const pid_t program = run.program();
  ASSERT_GT(program, 0);
  kill(program, SIGTSTP);
  std::this_thread::sleep_for(milliseconds(5));
  kill(program, SIGCONT);
  ASSERT_TRUE(run.PrintTo(whole.size())) << run.printer().bytes().size();
  // Back at a key wait, where a stop still recorded would now be taken.
  run.session().Settle(milliseconds(300));
  EXPECT_NE(StateOf(program), 'T') << "stopped after the print";
  EXPECT_TRUE(SamePrint(run.printer().bytes(), whole)) << "the print differs from a whole one";
  kill(program, SIGTERM);
  ExpectExit(run.session().WaitForExit(kPatience), 128 + SIGTERM);
}

// Ctrl+Z, then `bg` twice: in the background the program sends the terminal nothing and
// changes no mode; `fg` brings back its modes and its screen, and the quit puts every mode
// back.
TEST_F(JobControlTest, ContinuedInTheBackgroundTheProgramLeavesTheTerminalAloneUntilFg) {
  Launch launch;
  launch.from_shell = true;
  VtermSession session(25, 80, NumberedMembers(3), "xterm-256color", {}, launch);
  ToMainMenu(session);
  const pid_t program = session.program_pid();
  ASSERT_GT(program, 0);
  session.SendKeys("\x1a");
  ASSERT_TRUE(session.WaitForText("Stopped")) << Framed(session.Text());
  session.Settle();
  const std::size_t stopped_at = session.bytes_received();
  const termios shell_modes = session.Modes();
  for (int again = 0; again < 2; ++again) {
    session.SendKeys("bg\r");
    // Continued in the background, it stops itself on the terminal it does not own.
    ASSERT_TRUE(SpinUntil([&] { return StateOf(program) == 'T'; }, kPatience));
    session.Settle(milliseconds(300));
  }
  const std::string background = session.received().substr(stopped_at);
  for (const std::string_view sequence : {kAlternateScreenOn, kKeypadOn, kAltSaved}) {
    EXPECT_EQ(background.find(sequence), std::string::npos) << "sent in the background";
  }
  EXPECT_EQ(background.find("Choose 1-7"), std::string::npos) << "painted in the background";
  EXPECT_EQ(session.Modes().c_lflag & (ICANON | ECHO | ISIG),
            shell_modes.c_lflag & (ICANON | ECHO | ISIG))
      << "modes changed in the background";

  session.SendKeys("fg\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  session.Settle();
  EXPECT_TRUE(session.alternate_screen());
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  // The key that ends the program, then its end reaped by the shell.
  session.SendKeys(" ");
  ASSERT_TRUE(SpinUntil([&] { return StateOf(program) == '?'; }, kPatience));
  session.Settle(milliseconds(300));
  const std::string& sent = session.received();
  EXPECT_FALSE(session.alternate_screen());
  EXPECT_NE(sent.find(kKeypadOff, sent.rfind(kKeypadOn)), std::string::npos);
  EXPECT_NE(sent.find(kAlternateScreenOff, sent.rfind(kAlternateScreenOn)), std::string::npos);
  EXPECT_EQ(CountOf(sent, kAltSaved), CountOf(sent, kAltRestored));
  EXPECT_GT(sent.rfind(kAltRestored), sent.rfind(kAltSaved));
}

// A shell's background job finds SIGINT ignored: at the menus it is no break either.
TEST_F(JobControlTest, AnInterruptTheParentIgnoredIsNoBreakAtTheMenus) {
  Launch launch;
  launch.ignored_signals = {SIGINT};
  VtermSession session(25, 80, NumberedMembers(3), "xterm-256color", {}, launch);
  ToMainMenu(session);
  session.Signal(SIGINT);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
}

// Ctrl+S holds the terminal's output when SIGTERM comes: the program lets the output go again
// before its end sequences, so that they reach the terminal, which is put back as it was.
TEST_F(JobControlTest, AnEndUnderXoffStillPutsTheTerminalBack) {
  VtermSession session(25, 80, NumberedMembers(3), "xterm-256color");
  ToMainMenu(session);
  session.Settle();
  ASSERT_NE(session.initial_modes().c_iflag & IXON, 0u) << "the terminal has no flow control";
  session.SendKeys("\x13");
  session.Settle();
  const std::size_t held_at = session.bytes_received();
  session.Signal(SIGTERM);
  const auto end = session.WaitForExit(kPatience);
  // Output let go from outside only after the program has ended.
  session.SendKeys("\x11");
  session.Settle();
  ExpectExit(end, 128 + SIGTERM);
  const std::string after = session.received().substr(held_at);
  EXPECT_NE(after.find(kKeypadOff), std::string::npos);
  EXPECT_NE(after.find(kAltRestored), std::string::npos);
  EXPECT_NE(after.find(kAlternateScreenOff), std::string::npos);
  ExpectTerminalRestored(session);
}

}  // namespace
}  // namespace rollbook
