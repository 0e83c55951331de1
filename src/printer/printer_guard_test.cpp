#include "printer/printer_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"
#include "test_support/pseudo_terminal.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::FileText;
using test_support::PrintThrough;
using test_support::PseudoTerminal;
using test_support::TempFolder;
using test_support::WriteFileText;

TEST(PrinterGuardTest, TheUserFileIsNeverThePrinter) {
  TempFolder dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WriteFileText("USERS.DAT", "members");
  std::filesystem::create_symlink("USERS.DAT", "symbolic.txt");
  std::filesystem::create_hard_link("USERS.DAT", "hard.txt");
  std::filesystem::create_directory("sub");
  const struct stat before = [] {
    struct stat info {};
    ::stat("USERS.DAT", &info);
    return info;
  }();
  PrinterOptions options;
  options.user_file = "USERS.DAT";
  const std::vector<std::string> settings = {"USERS.DAT", "./USERS.DAT",      "symbolic.txt",
                                             "hard.txt",  "sub/../USERS.DAT", dir / "USERS.DAT"};
  for (const std::string& setting : settings) {
    EXPECT_EQ(FailureOf([&] { PrintThrough(setting, "report\r\n", options); }),
              "Device unavailable")
        << setting;
  }
  // A copy of it is another file.
  WriteFileText("copy.dat", "members");
  EXPECT_EQ(FailureOf([&] { PrintThrough("copy.dat", "report\r\n", options); }), "");
  struct stat after {};
  ::stat("USERS.DAT", &after);
  std::filesystem::current_path(previous);
  EXPECT_EQ(FileText(dir / "USERS.DAT"), "members");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The terminal as the program has it, on its standard input, reached by the device's own path.
TEST(PrinterGuardTest, TheProgramsOwnTerminalIsNeverThePrinter) {
  const PseudoTerminal pseudo_terminal;
  ASSERT_TRUE(pseudo_terminal.ready());
  const std::string& slave = pseudo_terminal.slave_path();
  // Another terminal is a printer like any device.
  EXPECT_EQ(FailureOf([&] { MakePrinterOpener(slave)->Open(); }), "");
  const UniqueFd saved_input(::dup(STDIN_FILENO));
  ASSERT_EQ(::dup2(pseudo_terminal.slave(), STDIN_FILENO), STDIN_FILENO);
  const std::string refused = FailureOf([&] { MakePrinterOpener(slave)->Open(); });
  ::dup2(saved_input.get(), STDIN_FILENO);
  EXPECT_EQ(refused, "Device unavailable");
}

// The multiplexer makes a new terminal for each opener, which nobody reads: never a printer,
// whatever node reaches it (one made here, not the machine's own).
TEST(PrinterGuardTest, ThePseudoTerminalMultiplexerIsNeverThePrinter) {
  TempFolder dir;
  const std::string node = dir / "ptmx";
  ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(5, 2)), 0);
  EXPECT_EQ(test_support::FailureLineOf([&] { MakePrinterOpener(node)->Open(); }),
            "rollbook: printer " + node + ": Device unavailable\n");
}

}  // namespace
}  // namespace rollbook
