/*
 * Drives the named-pipe printer against real FIFOs in a temporary folder, with the test holding
 * the read end. Where a reader is wanted it is opened first, because the printer's open for
 * writing is refused without one. Three tests go through MakePrinterOpener and cover a missing
 * reader, one that closes and one that never reads; the last opens PipePrinter itself and counts
 * write calls to tell one block from many pieces.
 */
#include "printer/pipe_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/unique_fd.h"
#include "event_loop/event_loop.h"
#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::ManyLines;
using test_support::ShortTimeout;
using test_support::TempFolder;
using test_support::WriteCalls;

TEST(PipePrinterTest, NoReaderIsUnavailable) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(FailureOf([&] { MakePrinterOpener(fifo)->Open(); }), "Device unavailable");
}

// The program's signal policy ignores SIGPIPE: the printer itself changes no disposition.
TEST(PipePrinterTest, ReaderThatGoesAwayIsAFailureNotTheEndOfTheProcess) {
  const EventLoop loop;
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Non-blocking, or this open would wait for a writer that only comes later in this same thread.
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());

  auto device = MakePrinterOpener(fifo)->Open();
  device->Write("first\r\n");
  device->Flush();
  char got[16] = {};
  ASSERT_EQ(::read(reader.get(), got, 3), 3);
  EXPECT_EQ(std::string(got, 3), "fir");
  reader.Reset();

  device->Write("second\r\n");
  EXPECT_EQ(FailureOf([&] { device->Flush(); }), "Device I/O error");
  device.reset();
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // An ignored signal is discarded, while a blocked one that was raised would still show as
  // pending here.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(PipePrinterTest, ReaderThatNeverReadsTimesOut) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  const auto device = MakePrinterOpener(fifo, ShortTimeout())->Open();
  const std::string all = ManyLines();
  EXPECT_EQ(FailureOf([&] {
              std::string_view lines = all;
              while (!lines.empty()) {
                // Needs a line feed at the end of the text: without one find gives npos, the sum
                // wraps to 0 and the loop never advances.
                const std::size_t line = lines.find('\n') + 1;
                device->Write(lines.substr(0, line));
                lines.remove_prefix(line);
              }
            }),
            "Device timeout");
  // The lines go in blocks, each whole or not at all: what the pipe holds is whole lines.
  std::string held(1 << 20, '\0');
  const ssize_t length = ::read(reader.get(), held.data(), held.size());
  ASSERT_GT(length, 0);
  held.resize(static_cast<std::size_t>(length));
  EXPECT_TRUE(all.starts_with(held));
  EXPECT_TRUE(held.ends_with("\r\n")) << held.substr(held.size() - 20);
}

// The whole lines at the front of `all` that make at least `size` bytes.
std::string_view LinesOf(const std::string& all, std::size_t size) {
  // The search starts at index `size`, so for "ab\r\ncd\r\n" a size of 3 gives 4 bytes and a size
  // of 4 gives all 8. With no line feed from there on, npos + 1 is 0 and the view is empty.
  return std::string_view(all).substr(0, all.find('\n', size) + 1);
}

// The sanitizers make a few write calls of their own, so the tests compare with the many writes
// of PIPE_BUF pieces, not with one.
TEST(PipePrinterTest, AnEmptyPipeTakesABlockInOneWriteAFullerOneWholeLinesOfPipeBuf) {
  TempFolder dir;
  const std::string fifo = dir / "printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  const auto pipe =
      PipePrinter::Open(UniqueFd(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)), ShortTimeout());
  const std::string all = ManyLines();
  // Two such blocks come to a little over 60,000 bytes, under the 65,536 a Linux pipe holds by
  // default, so the second fits with nobody reading.
  const std::string_view block = LinesOf(all, 30'000);
  // With a PIPE_BUF of 4096 this is 7; whole lines in pieces of at most that size need at least as
  // many writes.
  const auto pieces = static_cast<long>(block.size() / PIPE_BUF);

  long before = WriteCalls();
  ASSERT_GE(before, 0) << "no write count for this thread";
  pipe->Write(block);
  EXPECT_LT(WriteCalls() - before, pieces) << "the pipe was empty: one write";

  before = WriteCalls();
  pipe->Write(block);
  EXPECT_GE(WriteCalls() - before, pieces) << "the pipe held the first block";
  std::string held(1 << 20, '\0');
  const ssize_t length = ::read(reader.get(), held.data(), held.size());
  ASSERT_EQ(length, static_cast<ssize_t>(2 * block.size()));
  held.resize(static_cast<std::size_t>(length));
  EXPECT_EQ(held, std::string(block) + std::string(block));
}

}  // namespace
}  // namespace rollbook
