#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>

namespace rollbook {

// Whether a print item ends its line (and with it the print statement).
enum class Ending { kNewLine, kKeepLine };

// One of the two places a print statement goes: the screen or the printer. Both have a line of
// 80 columns; they differ in how a full line wraps and in what a line end is.
class PrintTarget {
 public:
  static constexpr int kWidth = 80;
  virtual ~PrintTarget() = default;
  // The number of characters already on the current line, 0 to 80.
  virtual int CharactersOnLine() const = 0;
  virtual void Put(std::uint8_t byte) = 0;
  // Puts the bytes one after the other, as Put would; a channel may take them faster in runs.
  virtual void PutAll(std::string_view bytes) {
    for (const char c : bytes) Put(static_cast<std::uint8_t>(c));
  }
  virtual void LineEnd() = 0;
};

// The number format: a sign character (blank or "-"), the digits, one trailing blank. Held in
// place, without the heap, as a report formats one for every member.
class NumberText {
 public:
  explicit NumberText(std::int64_t value);
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  // The sign, the 19 digits of the largest magnitude, the blank.
  std::array<char, 21> text_;
  std::size_t size_ = 0;
};

// Prints one item under the fit rule: an item longer than the room left on a line that is not
// empty starts on a new line. An empty item never ends a line by this rule. A template so that
// a caller holding a final channel (the printer, in every record pass) calls it directly, and
// always inline: the call itself was a fifth of an item's cost (not inlined, the security
// level pass takes 7% longer as a whole process).
template <typename Target>
requires std::derived_from<Target, PrintTarget>
[[gnu::always_inline]] inline void PrintItem(Target& channel, std::string_view item,
                                             Ending ending) {
  const auto room = PrintTarget::kWidth - channel.CharactersOnLine();
  if (static_cast<int>(item.size()) > room && channel.CharactersOnLine() > 0) channel.LineEnd();
  channel.PutAll(item);
  if (ending == Ending::kNewLine) channel.LineEnd();
}

// Moves forward to column n (1 to 80, other values folded into that range), ending the line
// first when the channel already stands beyond it.
void TabTo(PrintTarget& channel, int n);

}  // namespace rollbook
