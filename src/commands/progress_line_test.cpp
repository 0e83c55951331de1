#include "commands/progress_line.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/fake_console.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;

// Nothing for the first half second; then one line redrawn over itself at most ten times a
// second, and blanks and a carriage return over it at the end.
TEST(ProgressLineTest, ALongPassShowsOneLineRedrawnAndErased) {
  test_support::FakeClock clock;
  std::string terminal;
  const ByteSink sink = [&](std::string_view bytes) { terminal += bytes; };
  {
    ProgressLine line(clock, sink);
    line.Show(0, 100'000);
    clock.Advance(milliseconds(499));
    line.Show(1000, 100'000);
    EXPECT_EQ(terminal, "") << "a short run shows nothing";
    clock.Advance(milliseconds(1));
    line.Show(2000, 100'000);
    EXPECT_EQ(terminal, "\rrollbook: 2000 of 100000 members (2%)");
    clock.Advance(milliseconds(99));
    line.Show(3000, 100'000);
    EXPECT_EQ(terminal, "\rrollbook: 2000 of 100000 members (2%)") << "not redrawn yet";
    clock.Advance(milliseconds(1));
    terminal.clear();
    line.Show(99'000, 100'000);
    EXPECT_EQ(terminal, "\rrollbook: 99000 of 100000 members (99%)");
    clock.Advance(milliseconds(100));
    terminal.clear();
    // A second pass starts again from 0; its shorter line covers the longer one.
    line.Show(0, 100'000);
    EXPECT_EQ(terminal, "\rrollbook: 0 of 100000 members (0%)     ");
    terminal.clear();
  }
  EXPECT_EQ(terminal, "\r" + std::string(39, ' ') + "\r");
}

TEST(ProgressLineTest, AShortRunLeavesNothingAndAnEmptyFileShowsNoLine) {
  test_support::FakeClock clock;
  std::string terminal;
  const ByteSink sink = [&](std::string_view bytes) { terminal += bytes; };
  {
    ProgressLine line(clock, sink);
    line.Show(10, 20);
    clock.Advance(milliseconds(2000));
    line.Show(0, 0);
  }
  EXPECT_EQ(terminal, "");
}

}  // namespace
}  // namespace rollbook
