#include "print_model/print_model.h"

#include <charconv>

namespace rollbook {

NumberText::NumberText(std::int64_t value) {
  text_[0] = value < 0 ? '-' : ' ';
  const auto magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  // Cannot fail: the array has room for the longest magnitude and the blank.
  char* const end = std::to_chars(text_.data() + 1, text_.data() + text_.size(), magnitude).ptr;
  *end = ' ';
  size_ = static_cast<std::size_t>(end - text_.data()) + 1;
}

void TabTo(PrintTarget& channel, int n) {
  const int target = n < 1 ? 1 : (n - 1) % PrintTarget::kWidth + 1;
  if (channel.CharactersOnLine() > target - 1) channel.LineEnd();
  while (channel.CharactersOnLine() < target - 1) channel.Put(' ');
}

}  // namespace rollbook
