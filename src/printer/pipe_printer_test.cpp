#include "printer/pipe_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/unique_fd.h"
#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::ManyLines;
using test_support::PrintThrough;
using test_support::TempFolder;

constexpr PrinterOptions kShortTimeout{std::chrono::milliseconds(300)};

TEST(PipePrinterTest, NoReaderIsUnavailable) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(FailureOf([&] { MakePrinterOpener(fifo)->Open(); }), "Device unavailable");
}

TEST(PipePrinterTest, ReaderThatGoesAwayIsAFailureNotTheEndOfTheProcess) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());

  auto device = MakePrinterOpener(fifo)->Open();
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
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(PipePrinterTest, ReaderThatNeverReadsTimesOut) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  EXPECT_EQ(FailureOf([&] { PrintThrough(fifo, ManyLines(), kShortTimeout); }), "Device timeout");
}

}  // namespace
}  // namespace rollbook
