#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "console/clock.h"
#include "tabular/table.h"

namespace rollbook {

// The line a command redraws on the terminal of standard error while it reads the user file,
// "rollbook: 412000 of 1000000 members (41%)": shown only once the command has run for half a
// second, redrawn at most ten times a second with a carriage return, and erased (blanks, then a
// carriage return) at the end, so that the terminal shows nothing of it afterwards. It is told
// how far a pass is once for each block of records, which costs a clock reading a block.
class ProgressLine {
 public:
  static constexpr std::chrono::milliseconds kQuiet{500};
  static constexpr std::chrono::milliseconds kRedraw{100};

  // `terminal`: where the line goes; the clock says when.
  ProgressLine(const Clock& clock, const ByteSink& terminal);
  ~ProgressLine() { Erase(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` of the `total` members of a pass are read.
  void Show(std::int64_t done, std::int64_t total);
  // Takes the line off the terminal, if it is there.
  void Erase();

 private:
  const Clock& clock_;
  const ByteSink& terminal_;
  std::chrono::milliseconds start_;
  std::chrono::milliseconds drawn_at_{0};
  std::size_t shown_ = 0;  // the length of the line on the terminal, 0 for none
};

}  // namespace rollbook
