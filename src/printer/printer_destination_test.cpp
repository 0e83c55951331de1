/*
 * Runs printer destinations against real files, FIFOs, pseudo-terminals and device nodes. The
 * tests turn a path into an opener, open a connection and usually write, then look at what arrived
 * or compare the message that FailureOf returns, an empty one meaning no failure. The guards for
 * the user file and the program's own terminal are tried with other names for the same file or
 * device. Some tests change process-wide state, such as the current folder or standard input, and
 * put it back before their last checks.
 */
#include "printer/printer_destination.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::FileText;
using test_support::TempFolder;
using test_support::WriteFileText;

// 300 ms in place of the 30 s default, so that the timeout tests end soon.
constexpr PrinterOptions kShortTimeout{std::chrono::milliseconds(300)};

// More than a pipe or a pseudo-terminal holds before it must be read.
std::string ManyLines() {
  std::string bytes;
  // Only whole lines are added, so the text ends in CR LF and passes 200,000 bytes by less than
  // one line.
  for (int i = 0; bytes.size() < 200'000; ++i) bytes += "Line " + std::to_string(i) + "\r\n";
  return bytes;
}

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so it is 0 until the next call; no other thread
  // should create a file meanwhile.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void Print(const std::string& setting, std::string_view bytes, PrinterOptions options = {}) {
  auto device = PrinterDestination(setting, options)->Open();
  device->Write(bytes);
}

TEST(FilePrinterTest, AppendsTheExactBytes) {
  TempFolder dir;
  const std::string existing = dir / "existing.txt";
  WriteFileText(existing, "kept\r\n");
  // The length is given because the NUL would otherwise end the text after "A".
  const std::string bytes("A\0\x1b\xb3\r\n", 6);

  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"existing file keeps its bytes", existing, "kept\r\n" + bytes + bytes},
      {"new path is created", dir / "new.txt", bytes + bytes},
  };
  for (const Case& c : cases) {
    // `expected` is the file after both writes; cutting one `bytes` (6) off its end gives the file
    // after the first, so a new file's 12 becomes 6.
    auto device = PrinterDestination(c.path)->Open();
    device->Write(bytes);
    // Each write is in the file when it returns.
    EXPECT_EQ(FileText(c.path), c.expected.substr(0, c.expected.size() - bytes.size())) << c.name;
    device->Write(bytes);
    EXPECT_EQ(FileText(c.path), c.expected) << c.name;
  }
  struct stat info {};
  ASSERT_EQ(::stat((dir / "new.txt").c_str(), &info), 0);
  // A umask of 022 leaves 0644 and one of 077 leaves 0600; 0777 cuts the file type off the mode.
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~CurrentUmask());
}

TEST(FilePrinterTest, EmptySettingWritesTheDefaultFileInTheCurrentFolder) {
  TempFolder dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Print("", "default\r\n");
  std::filesystem::current_path(previous);
  EXPECT_EQ(FileText(dir.path() / kDefaultPrinterFile), "default\r\n");
}

TEST(FilePrinterTest, EachRunOpensTheFileAgain) {
  TempFolder dir;
  const std::string path = dir / "printer.txt";
  const std::string collected = dir / "collected.txt";
  auto device = PrinterDestination(path)->Open();
  device->Write("first\r\n");
  device->EndRun();
  // A rename keeps the file itself, so a descriptor still open after EndRun would go on writing
  // into the collected file.
  std::filesystem::rename(path, collected);
  device->Write("second\r\n");
  device->EndRun();
  EXPECT_EQ(FileText(collected), "first\r\n");
  EXPECT_EQ(FileText(path), "second\r\n") << "the second run went into the file moved away";
  std::filesystem::remove(path);
  device->Write("third\r\n");
  EXPECT_EQ(FileText(path), "third\r\n");
}

// The user file seen through every kind of name for it; the printer opens but never writes.
TEST(PrinterDestinationTest, TheUserFileIsNeverThePrinter) {
  TempFolder dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WriteFileText("USERS.DAT", "members");
  std::filesystem::create_symlink("USERS.DAT", "symbolic.txt");
  // A hard link has no target path to resolve: it shows as the same file only by its device and
  // inode numbers.
  std::filesystem::create_hard_link("USERS.DAT", "hard.txt");
  std::filesystem::create_directory("sub");
  const struct stat before = [] {
    struct stat info {};
    ::stat("USERS.DAT", &info);
    return info;
  }();
  PrinterOptions options;
  // A relative name, looked up when the printer is opened, so the current folder must stay `dir`
  // until the last Print.
  options.user_file = "USERS.DAT";
  const std::vector<std::string> settings = {"USERS.DAT", "./USERS.DAT",      "symbolic.txt",
                                             "hard.txt",  "sub/../USERS.DAT", dir / "USERS.DAT"};
  for (const std::string& setting : settings) {
    EXPECT_EQ(FailureOf([&] { Print(setting, "report\r\n", options); }), "Device unavailable")
        << setting;
  }
  // A copy of it is another file.
  WriteFileText("copy.dat", "members");
  EXPECT_EQ(FailureOf([&] { Print("copy.dat", "report\r\n", options); }), "");
  struct stat after {};
  ::stat("USERS.DAT", &after);
  std::filesystem::current_path(previous);
  EXPECT_EQ(FileText(dir / "USERS.DAT"), "members");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // The nanoseconds matter too: a write within the same second would leave tv_sec alike.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The terminal as the program has it, on its standard input, reached by the device's own path.
TEST(PrinterDestinationTest, TheProgramsOwnTerminalIsNeverThePrinter) {
  // O_NOCTTY here and below keeps the pseudo-terminal from becoming the controlling terminal,
  // which would be refused even before standard input is changed.
  const UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_TRUE(master.valid());
  ASSERT_EQ(::grantpt(master.get()), 0);
  ASSERT_EQ(::unlockpt(master.get()), 0);
  const std::string slave = ::ptsname(master.get());
  const UniqueFd terminal(::open(slave.c_str(), O_RDWR | O_NOCTTY));
  ASSERT_TRUE(terminal.valid());
  // Another terminal is a printer like any device.
  EXPECT_EQ(FailureOf([&] { PrinterDestination(slave)->Open(); }), "");
  const UniqueFd saved_input(::dup(STDIN_FILENO));
  ASSERT_EQ(::dup2(terminal.get(), STDIN_FILENO), STDIN_FILENO);
  // Kept for later: standard input is put back before a check can leave the test.
  const std::string refused = FailureOf([&] { PrinterDestination(slave)->Open(); });
  ::dup2(saved_input.get(), STDIN_FILENO);
  EXPECT_EQ(refused, "Device unavailable");
}

std::optional<int> NoSignal() { return std::nullopt; }
std::optional<int> TerminateSignal() { return SIGTERM; }

TEST(PrinterDestinationTest, NoLineIsSentOnceATerminatingSignalCame) {
  TempFolder dir;
  const std::string path = dir / "printer.txt";
  PrinterOptions options;
  options.termination = NoSignal;
  PrinterDestination(path, options)->Open()->Write("sent\r\n");
  options.termination = TerminateSignal;
  auto device = PrinterDestination(path, options)->Open();
  // The signal ends the program by ProgramEnd, not by a Failure; for SIGTERM, 15, the status is
  // 143.
  try {
    device->Write("not sent\r\n");
    ADD_FAILURE() << "the line was written";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.ExitStatus(), 128 + SIGTERM);
  }
  EXPECT_EQ(FileText(path), "sent\r\n");
}

TEST(PrinterDestinationTest, WhatCannotBeOpenedIsUnavailable) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing folder", dir / "missing/printer.txt"},
      {"a folder", dir.path()},
      {"a printer port that is not installed", "/dev/no-such-lp"},
  };
  for (const Case& c : cases) {
    // Making the opener must succeed even for a bad path; it is Open that reports it.
    const auto opener = PrinterDestination(c.path);
    EXPECT_EQ(FailureOf([&] { opener->Open(); }), "Device unavailable") << c.name;
  }
  // A failed open must leave nothing behind: neither the missing folder nor a plain file under
  // /dev.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_FALSE(std::filesystem::exists("/dev/no-such-lp"));
}

TEST(DevicePrinterTest, FullDeviceIsOutOfPaper) {
  // /dev/full accepts the open and fails each write with ENOSPC.
  auto device = PrinterDestination("/dev/full")->Open();
  EXPECT_EQ(FailureOf([&] { device->Write("A\r\n"); }), "Out of paper");
}

TEST(PipePrinterTest, NoReaderIsUnavailable) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(FailureOf([&] { PrinterDestination(fifo)->Open(); }), "Device unavailable");
}

TEST(PipePrinterTest, ReaderThatGoesAwayIsAFailureNotTheEndOfTheProcess) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());

  auto device = PrinterDestination(fifo)->Open();
  device->Write("first\r\n");
  char got[16] = {};
  ASSERT_EQ(::read(reader.get(), got, 3), 3);
  EXPECT_EQ(std::string(got, 3), "fir");
  reader.Reset();

  EXPECT_EQ(FailureOf([&] { device->Write("second\r\n"); }), "Device I/O error");
  // The signal was neither left waiting nor turned off for the rest of the program.
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  struct sigaction action {};
  sigaction(SIGPIPE, nullptr, &action);
  // The default action for SIGPIPE ends the process, so getting this far means the printer kept
  // the signal from acting during the write.
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(PipePrinterTest, ReaderThatNeverReadsTimesOut) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  EXPECT_EQ(FailureOf([&] { Print(fifo, ManyLines(), kShortTimeout); }), "Device timeout");
}

// A pseudo-terminal whose slave stands in for a printer device.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    // A failure here leaves ready_ false; the slave can be opened only after grantpt and unlockpt.
    if (!master_.valid() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
      return;
    }
    slave_path_ = ::ptsname(master_.get());
    // Held open so that the raw mode stays set: a default line discipline turns LF into CR LF.
    slave_ = UniqueFd(::open(slave_path_.c_str(), O_RDWR | O_NOCTTY));
    termios modes{};
    if (!slave_.valid() || ::tcgetattr(slave_.get(), &modes) != 0) return;
    ::cfmakeraw(&modes);
    if (::tcsetattr(slave_.get(), TCSANOW, &modes) == 0) ready_ = true;
  }

  bool ready() const { return ready_; }
  const std::string& slave_path() const { return slave_path_; }

  // Reads from the master until `count` bytes came, or nothing more comes for a while.
  std::string ReadMaster(std::size_t count) const {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
      pollfd watch{master_.get(), POLLIN, 0};
      // The 5 s start anew for each read, so a slow sender may take longer in all.
      if (::poll(&watch, 1, 5000) <= 0) break;
      const ssize_t got = ::read(master_.get(), buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
  bool ready_ = false;
};

TEST(DevicePrinterTest, BytesReachADeviceThatIsReadExactly) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  // Output processing in the terminal would turn the bare LF at the end into CR LF, so it shows
  // whether the bytes pass unchanged.
  const std::string bytes = ManyLines() + std::string("\0\x1a\f\n", 4);
  std::string received;
  // The reader must run alongside Print, since the terminal's buffer is smaller than the text and
  // would otherwise stay full until the timeout. `received` may be looked at only after the join.
  std::thread reader([&] { received = terminal.ReadMaster(bytes.size()); });
  Print(terminal.slave_path(), bytes, kShortTimeout);
  reader.join();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST(DevicePrinterTest, DeviceThatTakesNothingTimesOut) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  // The master is open but never read, so the buffer fills and 300 ms pass without progress.
  EXPECT_EQ(FailureOf([&] { Print(terminal.slave_path(), ManyLines(), kShortTimeout); }),
            "Device timeout");
}

}  // namespace
}  // namespace rollbook
