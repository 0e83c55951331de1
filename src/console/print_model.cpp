/*
 * Turns a number into text with a sign place and a trailing space, and moves a channel to a column
 * counted from 1.
 */
#include "console/print_model.h"

namespace rollbook {

std::string NumberText(std::int64_t value) {
  std::string text(1, value < 0 ? '-' : ' ');
  // Adding 1 before negating keeps the lowest 64-bit value, which has no positive counterpart,
  // from overflowing.
  const auto magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

void TabTo(PrintTarget& channel, int n) {
  const int target = n < 1 ? 1 : (n - 1) % PrintTarget::kWidth + 1;
  if (channel.CharactersOnLine() > target - 1) channel.LineEnd();
  while (channel.CharactersOnLine() < target - 1) channel.Put(' ');
}

}  // namespace rollbook
