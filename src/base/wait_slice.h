#pragma once

#include <chrono>

namespace rollbook {

// The longest one blocking wait (a poll, a getch, a sleep) lasts while a terminating signal is
// watched: a signal that came just before the wait began is seen at most this late.
inline constexpr std::chrono::milliseconds kWaitSlice{100};

}  // namespace rollbook
