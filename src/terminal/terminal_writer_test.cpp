#include "terminal/terminal_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "test_support/pseudo_terminal.h"

namespace rollbook {
namespace {

// What curses wrote reaches the terminal whole with the next Send, however the pipe between
// them is read: a paint of less than one read, of exactly one, and of more than one.
TEST(TerminalWriterTest, EveryPaintReachesTheTerminalWholeWithItsSend) {
  constexpr std::size_t kOneRead = 16384;
  const std::size_t sizes[] = {100, kOneRead, kOneRead + 1, 2 * kOneRead + 7};
  test_support::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  ASSERT_TRUE(terminal.MakeRaw());
  EventLoop loop;
  TerminalWriter writer(terminal.slave(), loop);
  ASSERT_NE(writer.curses_output(), nullptr);
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::string paint(size, 'x');
    paint.back() = 'z';
    ASSERT_EQ(std::fwrite(paint.data(), 1, paint.size(), writer.curses_output()), paint.size());
    // The terminal takes less than the largest paint at once: it is read while Send writes.
    std::string got;
    std::thread reader([&] { got = terminal.ReadMaster(size + 1); });
    writer.Send("!");
    reader.join();
    // Nothing is written after Send: the bytes that arrive are the ones it sent.
    EXPECT_EQ(got.size(), size + 1);
    EXPECT_TRUE(got == paint + "!");
  }
}

}  // namespace
}  // namespace rollbook
