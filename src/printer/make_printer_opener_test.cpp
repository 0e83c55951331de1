/*
 * Drives the printer openers through real files, links, device nodes and a real signal. Each test
 * builds an opener from a setting string, opens it and compares what reached the file or which
 * failure came back. Opening and printing are told apart, since making an opener touches nothing
 * and errors arise only from opening or writing.
 */
#include "printer/make_printer_opener.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::FileText;
using test_support::PrintThrough;
using test_support::TempFolder;

TEST(MakePrinterOpenerTest, EmptySettingWritesTheDefaultFileInTheCurrentFolder) {
  TempFolder dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The default file is a relative path, looked up when the printer is opened, so the current
  // folder, which the whole process shares, must stay changed until printing is over.
  PrintThrough("", "default\r\n");
  std::filesystem::current_path(previous);
  EXPECT_EQ(FileText(dir.path() / kDefaultPrinterFile), "default\r\n");
}

// The printer channel looks for the stop after every line and then hands over only the lines
// finished before it: those are sent, and the program ends.
TEST(MakePrinterOpenerTest, ATerminatingSignalIsAStopAndTheLinesBeforeItAreSent) {
  TempFolder dir;
  const std::string path = dir / "printer.txt";
  EventLoop loop;
  PrinterOptions options;
  options.loop = &loop;
  PrintThrough(path, "sent\r\n", options);
  {
    // An open file printer holds a lock on its file, so this one must be closed before `device`
    // opens the same path, which would otherwise wait for that lock.
    const auto before = MakePrinterOpener(path, options)->Open();
    ASSERT_NE(before->StopFlag(), nullptr);
    EXPECT_FALSE(before->StopFlag()->load());
  }
  kill(getpid(), SIGTERM);
  auto device = MakePrinterOpener(path, options)->Open();
  ASSERT_NE(device->StopFlag(), nullptr);
  EXPECT_TRUE(device->StopFlag()->load());
  try {
    // Write sees the signal, passes these bytes on and flushes before it throws. The flush
    // matters: so short a line is only gathered, and `device` is still open when the file is read
    // below.
    device->Write("before the signal\r\n");
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.ExitStatus(), 128 + SIGTERM);
  }
  EXPECT_EQ(FileText(path), "sent\r\nbefore the signal\r\n");
}

TEST(MakePrinterOpenerTest, WhatCannotBeOpenedIsUnavailable) {
  TempFolder dir;
  std::filesystem::create_symlink("/dev/no-such-lp", dir / "link-to-port");
  std::filesystem::create_directory_symlink("/dev", dir / "devices");
  struct Case {
    const char* name;
    std::string path;
  };
  // A printer port that is not installed is never made a file in /dev, however it is spelled.
  const Case cases[] = {
      {"missing folder", dir / "missing/printer.txt"},
      {"a folder", dir.path()},
      {"a printer port that is not installed", "/dev/no-such-lp"},
      {"a doubled slash", "//dev/no-such-lp"},
      {"a dot folder", "/./dev/no-such-lp"},
      {"a way round through ..", "/tmp/../dev/no-such-lp"},
      {"a link to the port", dir / "link-to-port"},
      {"a link to /dev", dir / "devices/no-such-lp"},
  };
  for (const Case& c : cases) {
    // Only Open may fail here; making the opener just reads the setting.
    const auto opener = MakePrinterOpener(c.path);
    EXPECT_EQ(FailureOf([&] { opener->Open(); }), "Device unavailable") << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_FALSE(std::filesystem::exists("/dev/no-such-lp"));
}

// The line on standard error of a printer failure: the destination as the setting names it and
// the system's reason.
std::string StandardErrorOf(const std::string& setting, std::string_view bytes = "x\r\n") {
  try {
    PrintThrough(setting, bytes);
  } catch (const Failure& failure) {
    return failure.StandardErrorText();
  }
  // Printing that succeeds gives an empty line, which matches no case.
  return "";
}

TEST(MakePrinterOpenerTest, AFailureNamesTheDestinationAndTheSystemsReason) {
  TempFolder dir;
  const std::string missing = dir / "missing/printer.txt";
  struct Case {
    std::string setting;
    std::string line;
  };
  // /dev/full opens as a character device and fails only at the write, with ENOSPC, so its row
  // covers naming a failure after opening.
  const Case cases[] = {
      {missing, "rollbook: printer " + missing + ": No such file or directory\n"},
      {dir.path(), "rollbook: printer " + dir.path().string() + ": Is a directory\n"},
      {"/dev/no-such-lp", "rollbook: printer /dev/no-such-lp: No such file or directory\n"},
      {"/dev/full", "rollbook: printer /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StandardErrorOf(c.setting), c.line) << c.setting;
  }
  EXPECT_EQ(DestinationName(ReadPrinterSetting("")), "./PRINTER.TXT");
  EXPECT_EQ(DestinationName(ReadPrinterSetting("lp:office")), "lp:office");
}

}  // namespace
}  // namespace rollbook
