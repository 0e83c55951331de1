// How the program ends, as a script or a scheduler sees it: the exit status of every way to
// end, the arguments that end it before it starts, and the printer settings that would write
// into the user file or over the screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "test_support/end_to_end/piped_program.h"
#include "test_support/end_to_end/plain_run.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/fake_console.h"
#include "test_support/printer_files.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

constexpr std::string_view kStartLine = "Valid 'USERS.DAT' file found...";

std::string ThreeMembers() { return NumberedMembers(3); }

TEST(ProgramEndsTest, HelpVersionAndAWrongArgumentTouchNothing) {
  struct Case {
    const char* argument;
    int status;
    std::string out_start;
    std::string err;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: rollbook [-C DIR] ", ""},
      {"--version", 0, "rollbook 1.", ""},
      {"--bogus", 2, "", "rollbook: unknown option '--bogus'\nTry 'rollbook --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const TempFolder folder;
    const PlainRun run = RunToEnd(folder.path(), {c.argument});
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << run.out;
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "the terminal was driven";
    EXPECT_TRUE(run.modes_unchanged) << "the terminal modes were changed";
    EXPECT_TRUE(IsEmpty(folder.path())) << "a file was created: no USERS.DAT, no PRINTER.TXT";
  }
}

TEST(ProgramEndsTest, OutputThatCannotBeWrittenFailsTheRun) {
  // A missing user file ends the program by itself after its message; the message goes
  // nowhere.
  const TempFolder folder;
  const PlainRun run = RunToEnd(folder.path(), {}, {}, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("rollbook: standard output: ")) << run.err;
  const PlainRun help = RunToEnd(folder.path(), {"--help"}, {}, "/dev/full");
  EXPECT_EQ(help.status, 1);
  EXPECT_EQ(help.err, "rollbook: standard output: No space left on device\n");
}

// One way to end the program: how to get there from its start, and the status it ends with.
struct Ending {
  const char* name;
  std::optional<std::string> user_file;
  Environment environment;
  std::function<std::optional<ProgramExit>(VtermSession&)> end;
  int status;
  bool terminal_stays = true;  // the terminal is there after the end to look at
};

std::optional<ProgramExit> Quit(VtermSession& session) {
  ToMainMenu(session);
  session.SendKeys("7\r");
  if (!session.WaitForText("Thanks for using Ardolin!")) return std::nullopt;
  return PressKeysUntilExit(session);
}

std::optional<ProgramExit> FatalStop(VtermSession& session) {
  StartCompleteList(session);
  ExpectStopScreen(session, "Device unavailable");
  return PressKeysUntilExit(session);
}

std::optional<ProgramExit> BreakStop(VtermSession& session) {
  ToMainMenu(session);
  session.SendKeys("\x03");
  if (!session.WaitForText("Hit any key to return to system")) return std::nullopt;
  return PressKeysUntilExit(session);
}

std::function<std::optional<ProgramExit>(VtermSession&)> SignalAtTheMenu(int signal) {
  return [signal](VtermSession& session) {
    ToMainMenu(session);
    session.Signal(signal);
    return session.WaitForExit();
  };
}

std::optional<ProgramExit> HangUpAtTheMenu(VtermSession& session) {
  ToMainMenu(session);
  session.HangUp();
  return session.WaitForExit();
}

TEST(ProgramEndsTest, EachWayToEndHasItsStatus) {
  const Ending endings[] = {
      {"the quit choice", ThreeMembers(), {}, Quit, 0},
      {"a missing user file", std::nullopt, {}, [](VtermSession& s) { return s.WaitForExit(); }, 0},
      {"a fatal stop", ThreeMembers(), {{"ROLLBOOK_PRINTER", "missing/printer.txt"}}, FatalStop, 1},
      {"the break stop", ThreeMembers(), {}, BreakStop, 130},
      {"SIGTERM", ThreeMembers(), {}, SignalAtTheMenu(SIGTERM), 128 + SIGTERM},
      {"SIGUSR1", ThreeMembers(), {}, SignalAtTheMenu(SIGUSR1), 128 + SIGUSR1},
      {"SIGALRM", ThreeMembers(), {}, SignalAtTheMenu(SIGALRM), 128 + SIGALRM},
      {"a real-time signal", ThreeMembers(), {}, SignalAtTheMenu(SIGRTMIN + 1), 128 + SIGRTMIN + 1},
      {"a hang-up", ThreeMembers(), {}, HangUpAtTheMenu, 128 + SIGHUP, false},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    VtermSession session(25, 80, ending.user_file, "xterm-256color", ending.environment);
    ExpectExit(ending.end(session), ending.status);
    if (ending.terminal_stays) ExpectTerminalRestored(session);
  }
}

TEST(ProgramEndsTest, AFatalStopWithRedirectedInputAndOutputEndsWithOne) {
  PipedProgram program(ThreeMembers(), "missing/printer.txt");
  for (const std::string_view line :
       {kStartLine, std::string_view("The Replacement For DELVOREX")}) {
    ASSERT_TRUE(program.WaitForLine(At(27, line))) << program.output();
    // A key during each pause, which only a key pressed during it cuts short.
    std::this_thread::sleep_for(milliseconds(100));
    program.Send("\r");
  }
  ASSERT_TRUE(program.WaitForLine(At(15, "GAP is a registered trademark of GAP Development Co.")))
      << program.output();
  // The complete list, typed ahead: menu choice, report choice, its confirmation, the key.
  program.Send("1\r1\r1\r ");
  const auto end = program.WaitForExit();
  ASSERT_TRUE(end.has_value()) << "the program did not end";
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 1);
  EXPECT_NE(program.output().find("Device unavailable in module ROLMAN   at address "),
            std::string::npos)
      << program.output();
}

TEST(ProgramEndsTest, APrinterThatIsTheUserFileOrTheTerminalIsUnavailable) {
  struct Setting {
    const char* name;
    std::string printer;
    std::function<void(const fs::path& directory)> prepare;
  };
  const Setting settings[] = {
      {"its name", "USERS.DAT", nullptr},
      {"its name from the current folder", "./USERS.DAT", nullptr},
      {"a symbolic link to it", "printer.txt",
       [](const fs::path& d) { fs::create_symlink("USERS.DAT", d / "printer.txt"); }},
      {"a hard link to it", "printer.txt",
       [](const fs::path& d) { fs::create_hard_link(d / "USERS.DAT", d / "printer.txt"); }},
      {"a path through ..", "sub/../USERS.DAT",
       [](const fs::path& d) { fs::create_directory(d / "sub"); }},
      {"the terminal as standard output", "/dev/stdout", nullptr},
      {"the terminal as standard error", "/dev/stderr", nullptr},
      {"the controlling terminal", "/dev/tty", nullptr},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    Launch launch;
    launch.prepare = [&](const fs::path& directory) {
      std::ofstream(directory / "USERS.DAT", std::ios::binary) << ThreeMembers();
      if (setting.prepare) setting.prepare(directory);
    };
    VtermSession session(25, 80, std::nullopt, "xterm-256color",
                         {{"ROLLBOOK_PRINTER", setting.printer}}, launch);
    const FileState user_file = FileState::Of(session.directory() / "USERS.DAT");
    StartCompleteList(session);
    if (HasFatalFailure()) return;
    ExpectStopScreen(session, "Device unavailable");
    EXPECT_EQ(session.Text().find("Ardolin RollbookManager"), std::string::npos)
        << "the report went over the screen" << Framed(session.Text());
    ExpectExit(PressKeysUntilExit(session), 1);
    ExpectTerminalRestored(session);
    EXPECT_TRUE(user_file == FileState::Of(session.directory() / "USERS.DAT"))
        << "the user file was changed";
  }
}

// A user file of `records` members whose bytes are all zero, made in an instant as a file with
// a hole: every member is on the complete list, one printer line each.
void HollowUserFile(const fs::path& path, std::uintmax_t records) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, records * 414);
}

TEST(ProgramEndsTest, ATerminatingSignalEndsALongPassIntoAFileWithinAFewLines) {
  constexpr std::uintmax_t kRecords = 2'000'000;
  // The complete list's line for a member of zero bytes: 74 of them, then CR LF.
  constexpr std::uintmax_t kWholeReport = kRecords * 76;
  for (const int signal : {SIGUSR1, SIGTERM}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    Launch launch;
    launch.prepare = [](const fs::path& directory) {
      HollowUserFile(directory / "USERS.DAT", kRecords);
    };
    VtermSession session(25, 80, std::nullopt, "xterm-256color",
                         {{"ROLLBOOK_PRINTER", "printer.txt"}}, launch);
    const fs::path printer = session.directory() / "printer.txt";
    StartCompleteList(session);
    if (HasFatalFailure()) return;
    // Under way: the header and some members are in the file.
    const auto printed_so_far = [&] {
      std::error_code missing;
      const std::uintmax_t size = fs::file_size(printer, missing);
      return missing ? 0 : size;
    };
    for (int wait = 0; wait < 2000 && printed_so_far() < 100'000; ++wait) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_GE(printed_so_far(), 100'000u) << "the report did not start";
    session.Signal(signal);
    ExpectExit(session.WaitForExit(), 128 + signal);
    ExpectTerminalRestored(session);
    // Far from the whole report, and each line that was sent is whole.
    const std::uintmax_t printed = fs::file_size(printer);
    EXPECT_LT(printed, kWholeReport / 4) << "the pass ran on after the signal";
    const std::string text = FileText(printer);
    EXPECT_TRUE(text.ends_with("\r\n")) << Escaped(text.substr(text.size() - 80));
  }
}

}  // namespace
}  // namespace rollbook
