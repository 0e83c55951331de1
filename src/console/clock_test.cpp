#include "console/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace rollbook {
namespace {

TEST(ClockTest, DateAndTimeTexts) {
  struct Case {
    LocalTime now;
    std::string date;
    std::string time;
  };
  const std::vector<Case> cases = {
      {{2001, 3, 5, 9, 5, 7, 49}, "03-05-2001", "09:05:07"},      // month first
      {{2001, 12, 31, 9, 5, 7, 50}, "12-31-2001", "09:05:08"},    // 50 hundredths round up
      {{2001, 12, 31, 9, 59, 59, 75}, "12-31-2001", "10:00:00"},  // carried into the hours
      {{2001, 12, 31, 23, 59, 59, 49}, "12-31-2001", "23:59:59"},
      // The carry past midnight moves the date too.
      {{2001, 12, 31, 23, 59, 59, 70}, "01-01-2002", "00:00:00"},
      {{2001, 3, 31, 23, 59, 59, 50}, "04-01-2001", "00:00:00"},
      {{2000, 2, 28, 23, 59, 59, 99}, "02-29-2000", "00:00:00"},  // a leap year
      {{2001, 2, 28, 23, 59, 59, 99}, "03-01-2001", "00:00:00"},
      {{1999, 1, 1, 0, 0, 0, 0}, "01-01-1999", "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time);
    EXPECT_EQ(DateText(c.now), c.date);
    EXPECT_EQ(TimeText(c.now), c.time);
  }
}

}  // namespace
}  // namespace rollbook
