// Every failure of the printer and of the user file that Linux lets a test bring about, through
// the built program in a terminal: the stop line with its message, the key prompt under an
// empty row, exit status 1 after a key, the terminal as it was, nothing left open or running,
// and the user file untouched.
//
// Not made here: "Disk not ready" and "Disk-media error" need a drive that is not ready or a
// bad sector, and a printer's own "Device fault" needs a port that reports a write fault; their
// mappings are tested with injected errors beside the user file reader and the printer code.
// "Illegal function call" (a cursor position out of range) is tested through the console
// itself, since no screen of the program asks for one.
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "menus/program.h"
#include "printer/make_printer_opener.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/fake_console.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

constexpr std::string_view kReportMenuPrompt = "Choose 1-13 >";

std::string ThreeMembers() { return NumberedMembers(3); }

// After the stop screen: the files the program must have closed by the time it asks for the
// key, then the key, the exit, the terminal and what is left on the disk and in the process
// table.
void ExpectStopAndCleanEnd(VtermSession& session, std::string_view message,
                           const std::vector<fs::path>& closed_before_the_key,
                           const FileState& user_file) {
  ExpectStopScreen(session, message);
  for (const fs::path& path : closed_before_the_key) {
    EXPECT_FALSE(HoldsOpen(session.pid(), path)) << path << " still open at the key prompt";
  }
  ExpectExit(PressKeysUntilExit(session), 1);
  ExpectTerminalRestored(session);
  EXPECT_TRUE(NoProcessLeft()) << "a process of the program is still running";
  EXPECT_TRUE(user_file == FileState::Of(session.directory() / "USERS.DAT"))
      << "the user file was changed";
}

class FaultMatrixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AdoptOrphans(); }
};

TEST_F(FaultMatrixTest, PrinterThatCannotBeOpenedOrWrittenStopsTheReport) {
  struct Case {
    const char* name;
    std::string setting;
    std::function<void(const fs::path& directory)> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"a file in a missing folder", "missing/printer.txt", nullptr, "Device unavailable"},
      {"a folder", "printer-folder",
       [](const fs::path& directory) { fs::create_directory(directory / "printer-folder"); },
       "Device unavailable"},
      {"a device that takes nothing", "/dev/full", nullptr, "Out of paper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.prepare = c.prepare;
    VtermSession session(25, 80, ThreeMembers(), "xterm-256color",
                         {{"ROLLBOOK_PRINTER", c.setting}}, launch);
    const FileState user_file = FileState::Of(session.directory() / "USERS.DAT");
    StartCompleteList(session);
    if (HasFatalFailure()) return;
    const fs::path printer =
        c.setting.starts_with('/') ? fs::path(c.setting) : session.directory() / c.setting;
    ExpectStopAndCleanEnd(session, c.message, {printer, session.directory() / "USERS.DAT"},
                          user_file);
    EXPECT_FALSE(fs::exists(session.directory() / "missing")) << "a folder was created";
  }
}

TEST_F(FaultMatrixTest, PrinterPipeWhoseReaderGoesAwayMidReport) {
  std::optional<FifoReader> printer;
  Launch launch;
  launch.prepare = [&](const fs::path& directory) { printer.emplace(directory / "printer.fifo"); };
  // Enough members that the report is still printing when the reader goes.
  VtermSession session(25, 80, NumberedMembers(3000), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "printer.fifo"}}, launch);
  const FileState user_file = FileState::Of(session.directory() / "USERS.DAT");
  StartCompleteList(session);
  ASSERT_TRUE(printer->ReadAtLeast(8000)) << printer->bytes().size();
  const std::string received = printer->bytes();
  printer->Close();
  // What the reader took is the report's beginning, as printed.
  EXPECT_TRUE(received.starts_with("Ardolin RollbookManager")) << received.substr(0, 80);
  EXPECT_NE(received.find(NumberedMemberLine(1) + "\r\n"), std::string::npos);
  // Not ended by SIGPIPE: the stop comes, then exit status 1.
  ExpectStopAndCleanEnd(session, "Device I/O error",
                        {session.directory() / "printer.fifo", session.directory() / "USERS.DAT"},
                        user_file);
}

// A printer device that is never read is not ready. The program waits 30 seconds for it, too
// long for a test, and offers no setting to shorten it; so the whole program runs here in
// memory, with the real printer code writing to a pseudo-terminal's slave under a short wait.
TEST_F(FaultMatrixTest, PrinterDeviceThatNeverTakesABytePastItsWaitIsATimeout) {
  PseudoTerminal device;
  ASSERT_TRUE(device.ready());
  device.CloseSlave();
  const std::string& slave = device.slave_path();

  const TempFolder folder;
  const fs::path user_file = folder.path() / "USERS.DAT";
  std::ofstream(user_file, std::ios::binary) << NumberedMembers(3000);
  const FileState before = FileState::Of(user_file);

  FakeClock clock;
  ScriptedKeys keys(clock);
  NoDisplay display;
  const auto printer = MakePrinterOpener(slave, PrinterOptions{milliseconds(300)});
  Console console(display, keys, clock, *printer, /*interactive=*/true);
  // The two pauses, the main menu, the report menu, the report's prompt, its key wait, and
  // the key that returns to the system.
  keys.Answer("").Answer("").Answer("1").Answer("1").Answer("1").Type(" ").Type(
      "x", std::chrono::seconds(1));
  EXPECT_EQ(RunProgram(console, user_file), 1);

  const std::string screen = console.screen().Render();
  const std::regex stop_screen(
      "\nDevice timeout in module ROLMAN   at address [0-9A-F]{4}:[0-9A-F]{4}\n\n"
      "Hit any key to return to system\n");
  EXPECT_TRUE(std::regex_search(screen, stop_screen)) << screen;
  EXPECT_EQ(keys.left(), 0u) << "the stop's key was not waited for";
  EXPECT_FALSE(HoldsOpen(::getpid(), slave)) << "the printer device is still open";
  EXPECT_FALSE(HoldsOpen(::getpid(), user_file)) << "the user file is still open";
  EXPECT_TRUE(before == FileState::Of(user_file));
}

// A user the permission checks apply to: the test itself unless it is root, whom they spare.
std::optional<Launch> AsUnprivilegedUser(std::function<void(const fs::path&)> prepare) {
  Launch launch;
  launch.prepare = [prepare](const fs::path& directory) {
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    prepare(directory);
  };
  if (::geteuid() != 0) return launch;
  // Root in a container may not be allowed to become someone else, and a build in a folder
  // only root may enter (a checkout in /root) leaves that user no program to start: the
  // program is built beside this test, so this test's own file stands for it.
  const fs::path built_here = fs::read_symlink("/proc/self/exe");
  const pid_t child = ::fork();
  if (child == 0) {
    const bool switched = ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedGroup) == 0 &&
                          ::setuid(kUnprivilegedUser) == 0;
    _exit(switched && ::access(built_here.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  launch.user = std::make_pair(kUnprivilegedUser, kUnprivilegedGroup);
  return launch;
}

TEST_F(FaultMatrixTest, UserFileThatCannotBeReadStopsAtTheStart) {
  struct Case {
    const char* name;
    std::optional<std::string> user_file;
    std::function<void(const fs::path& directory)> prepare;
    bool unprivileged;
    std::string message;
  };
  const auto make_folder = [](const fs::path& directory) {
    fs::create_directory(directory / "USERS.DAT");
  };
  const auto forbid_reading = [](const fs::path& directory) {
    fs::permissions(directory / "USERS.DAT", fs::perms::none);
  };
  const auto forbid_creating = [](const fs::path& directory) {
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  };
  const auto dangling_link = [](const fs::path& directory) {
    fs::create_directory(directory / "elsewhere");
    fs::create_symlink(directory / "elsewhere" / "USERS.DAT", directory / "USERS.DAT");
  };
  const Case cases[] = {
      {"a folder named USERS.DAT", std::nullopt, make_folder, false, "Path/File access error"},
      {"a file no one may read", ThreeMembers(), forbid_reading, true, "Permission denied"},
      {"missing in a folder where it cannot be created", std::nullopt, forbid_creating, true,
       "Permission denied"},
      {"a link to a file that does not exist", std::nullopt, dangling_link, false,
       "Path/File access error"},
  };
  std::vector<std::string> not_run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Launch> launch;
    if (c.unprivileged) {
      launch = AsUnprivilegedUser(c.prepare);
      if (!launch) {
        not_run.push_back(c.name);
        continue;
      }
    } else {
      launch.emplace();
      launch->prepare = c.prepare;
    }
    VtermSession session(25, 80, c.user_file, "xterm-256color", {}, *launch);
    const FileState user_file = FileState::Of(session.directory() / "USERS.DAT");
    ExpectStopAndCleanEnd(session, c.message, {session.directory() / "USERS.DAT"}, user_file);
    // Nothing was made where the link points, nor in its place.
    EXPECT_FALSE(fs::exists(session.directory() / "elsewhere" / "USERS.DAT"));
    EXPECT_FALSE(fs::exists(session.directory() / "PRINTER.TXT"));
    if (fs::is_symlink(fs::symlink_status(session.directory() / "USERS.DAT"))) {
      EXPECT_EQ(fs::read_symlink(session.directory() / "USERS.DAT"),
                session.directory() / "elsewhere" / "USERS.DAT");
    }
  }
  if (!not_run.empty()) {
    std::string names;
    for (const std::string& name : not_run) names += "\n  " + name;
    GTEST_SKIP() << "cannot run the program as an unprivileged user (no user switch allowed, or "
                    "the build is in a folder only root may enter); not run:"
                 << names;
  }
}

// Reads the printer pipe while the program prints, until the report menu is back.
bool PrintUntilReportMenu(VtermSession& session, FifoReader& printer) {
  const auto deadline = std::chrono::steady_clock::now() + VtermSession::kPatience;
  while (session.Row(23) != At(17, kReportMenuPrompt)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    printer.ReadAtLeast(printer.bytes().size() + 1, milliseconds(20));
    session.WaitForRow(23, At(17, kReportMenuPrompt), milliseconds(5));
  }
  // What the last lines left in the pipe.
  while (printer.ReadAtLeast(printer.bytes().size() + 1, milliseconds(200))) {
  }
  return true;
}

TEST_F(FaultMatrixTest, UserFileThatShrinksDuringAReportEndsItWithTheRecordsLeft) {
  constexpr int kMembers = 6000;
  constexpr int kMembersLeft = 1200;
  std::optional<FifoReader> printer;
  Launch launch;
  launch.prepare = [&](const fs::path& directory) { printer.emplace(directory / "printer.fifo"); };
  VtermSession session(25, 80, NumberedMembers(kMembers), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "printer.fifo"}}, launch);
  StartCompleteList(session);
  // The first lines are out, the program waits on the full pipe; the file loses its end, and
  // what remains stops in the middle of a record.
  ASSERT_TRUE(printer->ReadAtLeast(20'000)) << printer->bytes().size();
  fs::resize_file(session.directory() / "USERS.DAT", kMembersLeft * 414 + 100);
  ASSERT_TRUE(PrintUntilReportMenu(session, *printer)) << Framed(session.Text());

  std::vector<std::string> lines;
  const std::string& bytes = printer->bytes();
  ASSERT_TRUE(bytes.ends_with("\r\n")) << "a part of a line was printed";
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_GT(lines.size(), 6u);
  const std::size_t members = lines.size() - 6;
  // Records read before the file shrank may be printed; none of those it lost after.
  EXPECT_GE(members, static_cast<std::size_t>(kMembersLeft));
  EXPECT_LT(members, static_cast<std::size_t>(kMembers));
  for (std::size_t i = 0; i < members; ++i) {
    ASSERT_EQ(lines[6 + i], NumberedMemberLine(static_cast<int>(i) + 1)) << "line " << i;
  }
  // No stop: the program goes on and quits normally.
  session.SendKeys("13\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
  ExpectTerminalRestored(session);
  EXPECT_TRUE(NoProcessLeft());
}

TEST_F(FaultMatrixTest, SpoolerThatRefusesTheJobSaysWhyAfterTheTerminal) {
  TempFolder spooler_bin;
  const std::string lp = spooler_bin / "lp";
  std::ofstream(lp) << "#!/bin/sh\ncat >/dev/null\n"
                       "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n";
  fs::permissions(lp, fs::perms::owner_all);
  VtermSession session(25, 80, ThreeMembers(), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "lp:office"},
                        {"PATH", spooler_bin.path().string() + ":/usr/bin:/bin"}});
  const FileState user_file = FileState::Of(session.directory() / "USERS.DAT");
  StartCompleteList(session);
  if (HasFatalFailure()) return;
  // The stop line shows the stop message alone; lp's message waits for the terminal.
  ExpectStopAndCleanEnd(session, "Device unavailable", {session.directory() / "USERS.DAT"},
                        user_file);
  const std::string text = session.Text();
  const std::size_t stop = text.find("Device unavailable in module ROLMAN");
  const std::size_t said = text.find("lp: The printer or class does not exist.\n");
  ASSERT_NE(said, std::string::npos) << Framed(text);
  EXPECT_LT(stop, said) << Framed(text);
  EXPECT_EQ(text.find("lp: The printer", said + 1), std::string::npos) << "said once";
}

}  // namespace
}  // namespace rollbook
