/*
 * Tests of printing into a regular file, made through MakePrinterOpener, so that each write passes
 * the signal watch and the gathering into blocks before it reaches the file. Short lines therefore
 * stay in memory until Flush or EndRun, and the expected file texts follow from that. An exclusive
 * flock on the file keeps runs apart; the tests take it through a second descriptor to play
 * another run.
 */
#include "printer/file_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "base/unique_fd.h"
#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::FileText;
using test_support::TempFolder;
using test_support::WriteFileText;

// The mask can only be read by setting one, so 0 stands for a moment until the old mask is put
// back; a file created by another thread in between would be unmasked.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(FilePrinterTest, AppendsTheExactBytes) {
  TempFolder dir;
  const std::string existing = dir / "existing.txt";
  WriteFileText(existing, "kept\r\n");
  // The length is given because the second byte is NUL, where a plain literal would end.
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
    auto device = MakePrinterOpener(c.path)->Open();
    device->Write(bytes);
    device->Flush();
    // What was sent is in the file; what is gathered is not yet.
    EXPECT_EQ(FileText(c.path), c.expected.substr(0, c.expected.size() - bytes.size())) << c.name;
    // Six bytes are far below half a block, so they wait and the file still shows one copy.
    device->Write(bytes);
    EXPECT_EQ(FileText(c.path), c.expected.substr(0, c.expected.size() - bytes.size())) << c.name;
    device->Flush();
    EXPECT_EQ(FileText(c.path), c.expected) << c.name;
  }
  struct stat info {};
  // The umask takes bits from 0644 at creation: 022 leaves 0644, 077 leaves 0600.
  ASSERT_EQ(::stat((dir / "new.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~CurrentUmask());
}

TEST(FilePrinterTest, EachRunOpensTheFileAgain) {
  TempFolder dir;
  const std::string path = dir / "printer.txt";
  const std::string collected = dir / "collected.txt";
  auto device = MakePrinterOpener(path)->Open();
  device->Write("first\r\n");
  device->EndRun();
  // A descriptor kept open would follow the renamed file, and the second line would land in the
  // collected one.
  std::filesystem::rename(path, collected);
  device->Write("second\r\n");
  device->EndRun();
  EXPECT_EQ(FileText(collected), "first\r\n");
  EXPECT_EQ(FileText(path), "second\r\n") << "the second run went into the file moved away";
  std::filesystem::remove(path);
  device->Write("third\r\n");
  device->Flush();
  EXPECT_EQ(FileText(path), "third\r\n");
}

// The file at `path`, made empty, opened and locked as another run printing into it holds it.
UniqueFd LockedByAnotherRun(const std::string& path) {
  WriteFileText(path, "");
  UniqueFd other_run(::open(path.c_str(), O_WRONLY));
  // The lock belongs to this open file description, so it holds off a run that opens the file
  // itself, even within one process. It lasts while the returned descriptor stays open.
  EXPECT_EQ(::flock(other_run.get(), LOCK_EX), 0);
  return other_run;
}

// Another run printing into the file holds it locked for the length of its run: this one
// waits like a printer that is busy, and gives up after the printer's timeout.
TEST(FilePrinterTest, AFileLockedByAnotherRunIsWaitedForThenATimeout) {
  TempFolder dir;
  const std::string path = dir / "printer.txt";
  const UniqueFd other_run = LockedByAnotherRun(path);
  PrinterOptions options;
  options.no_progress_timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(FailureOf([&] { MakePrinterOpener(path, options)->Open(); }), "Device timeout");

  // Lets go after 100 ms, well within the 10 s allowed below, so that Open gets the lock by
  // waiting.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::flock(other_run.get(), LOCK_UN);
  });
  options.no_progress_timeout = std::chrono::seconds(10);
  auto device = MakePrinterOpener(path, options)->Open();
  release.join();
  // Held by this run now, until its end.
  EXPECT_NE(::flock(other_run.get(), LOCK_EX | LOCK_NB), 0);
  device->Write("mine\r\n");
  device->EndRun();
  // LOCK_NB turns a lock still held into a failed check instead of a hang.
  EXPECT_EQ(::flock(other_run.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(FileText(path), "mine\r\n");
}

TEST(FilePrinterTest, ASignalEndsTheWaitForTheLock) {
  TempFolder dir;
  const std::string path = dir / "printer.txt";
  const UniqueFd other_run = LockedByAnotherRun(path);
  EventLoop loop;
  PrinterOptions options;
  options.loop = &loop;
  // The loop exists before the signal is sent, since the default action of SIGTERM would end the
  // test process.
  kill(getpid(), SIGTERM);
  EXPECT_THROW(MakePrinterOpener(path, options)->Open(), ProgramEnd);
}

}  // namespace
}  // namespace rollbook
