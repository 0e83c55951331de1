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

// "MM-DD-YYYY".
std::string DateText(const Clock& clock);
// "HH:MM:SS", rounded to the nearest second.
std::string TimeText(const Clock& clock);

}  // namespace rollbook
