#include "console/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support/fake_console.h"

namespace rollbook {
namespace {

TEST(ClockTest, DateAndTimeTexts) {
  struct Case {
    LocalTime now;
    std::string date;
    std::string time;
  };
  const std::vector<Case> cases = {
      {{2001, 3, 5, 9, 5, 7, 49}, "03-05-2001", "09:05:07"},       // month first
      {{2001, 12, 31, 9, 5, 7, 50}, "12-31-2001", "09:05:08"},     // 50 hundredths round up
      {{2001, 12, 31, 9, 59, 59, 75}, "12-31-2001", "10:00:00"},   // carried into the hours
      {{2001, 12, 31, 23, 59, 59, 60}, "12-31-2001", "00:00:00"},  // the hour 24 is 00
      {{1999, 1, 1, 0, 0, 0, 0}, "01-01-1999", "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time);
    test_support::FakeClock clock;
    clock.SetLocal(c.now);
    EXPECT_EQ(DateText(clock), c.date);
    EXPECT_EQ(TimeText(clock), c.time);
  }
}

}  // namespace
}  // namespace rollbook
