#pragma once

#include <chrono>
#include <string>

namespace rollbook {

// A local date and time to the hundredth of a second.
struct LocalTime {
  int year = 2000;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The system clock: the local time for report headers and a steady time for pauses.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  virtual std::chrono::milliseconds Steady() const = 0;
};

// The clock of the machine.
class SystemClock : public Clock {
 public:
  LocalTime Now() const override;
  std::chrono::milliseconds Steady() const override;
};

// `moment` brought to the nearest second (50 hundredths and more round up), the carry running
// through the minutes and hours into the next day, month and year.
LocalTime NearestSecond(const LocalTime& moment);

// "MM-DD-YYYY" and "HH:MM:SS" of `moment` brought to the nearest second: a moment of
// 23:59:59.7 on 31 December gives the date of 1 January and the time 00:00:00. A caller that
// shows both takes them from one reading of the clock.
std::string DateText(const LocalTime& moment);
std::string TimeText(const LocalTime& moment);

}  // namespace rollbook
