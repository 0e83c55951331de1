/*
 * Reads the machine's clocks and formats a moment as date and time texts. Both texts pass through
 * NearestSecond, so a carry past midnight shows in the date as well as in the time.
 */
#include "console/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace rollbook {

LocalTime SystemClock::Now() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0. The division cuts nanoseconds down to 0 to 99
  // hundredths: 759,999,999 gives 75.
  return LocalTime{local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::chrono::milliseconds SystemClock::Steady() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

LocalTime NearestSecond(const LocalTime& moment) {
  if (moment.hundredths < 50) {
    return {moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second, 0};
  }
  // The calendar arithmetic of UTC, which has no daylight-saving steps, on the local fields.
  tm fields{};
  fields.tm_year = moment.year - 1900;
  fields.tm_mon = moment.month - 1;
  fields.tm_mday = moment.day;
  fields.tm_hour = moment.hour;
  fields.tm_min = moment.minute;
  // The second may become 60 here; timegm normalizes the fields, so 23:59:60 on 31 December
  // becomes 00:00:00 on 1 January.
  fields.tm_sec = moment.second + 1;
  const time_t seconds = timegm(&fields);
  tm rounded{};
  gmtime_r(&seconds, &rounded);
  return {rounded.tm_year + 1900,
          rounded.tm_mon + 1,
          rounded.tm_mday,
          rounded.tm_hour,
          rounded.tm_min,
          rounded.tm_sec,
          0};
}

std::string DateText(const LocalTime& moment) {
  const LocalTime now = NearestSecond(moment);
  char text[16];
  // The remainders bound the width of each field, so the text fits the buffer whatever the moment
  // holds.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month % 100, now.day % 100,
                now.year % 10000);
  return text;
}

std::string TimeText(const LocalTime& moment) {
  const LocalTime now = NearestSecond(moment);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  return text;
}

}  // namespace rollbook
