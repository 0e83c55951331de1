#include "printer/preview_text.h"

#include <algorithm>
#include <cstdint>

#include "base/cp437.h"
#include "base/locale_text.h"

namespace rollbook {

namespace {

constexpr char kReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::uint8_t kFirstHigh = 0x80;

// Printable ASCII, space to '~': the bytes that are their own text.
bool IsPlain(char byte) {
  const auto code = static_cast<std::uint8_t>(byte);
  return code >= 0x20 && code < 0x7F;
}

// The end of the run of plain bytes from `at`. A byte at a time: eight at a time (a word
// check) took a whole process at 10^5 members only 3 to 6% less time, under the 5% that a fast
// path must show here.
const char* PlainRunEnd(const char* at, const char* end) {
  return std::find_if_not(at, end, IsPlain);
}

}  // namespace

PreviewText::PreviewText() {
  const LocaleText locale;
  for (std::size_t index = 0; index < high_half_.size(); ++index) {
    const auto code = static_cast<std::uint8_t>(kFirstHigh + index);
    std::string text = locale.Encode(Cp437ToUnicode(code));
    if (text.size() > high_half_[index].bytes.size()) text = "?";
    std::ranges::copy(text, high_half_[index].bytes.begin());
    high_half_[index].size = text.size();
  }
}

void PreviewText::Convert(std::string_view bytes, std::string& text) {
  text.reserve(text.size() + bytes.size());
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  if (holding_return_ && at != end) {
    holding_return_ = false;
    if (*at == kLineFeed) {
      text += kLineFeed;
      ++at;
    }
  }
  while (at != end) {
    const char* const run_end = PlainRunEnd(at, end);
    text.append(at, static_cast<std::size_t>(run_end - at));
    at = run_end;
    if (at == end) break;
    const auto code = static_cast<std::uint8_t>(*at++);
    if (code >= kFirstHigh) {
      text.append(high_half_[code - kFirstHigh].View());
    } else if (code == static_cast<std::uint8_t>(kReturn)) {
      if (at == end) {
        holding_return_ = true;
      } else if (*at == kLineFeed) {
        text += kLineFeed;
        ++at;
      }
    }
    // Any other control byte, and DEL, is member data and goes.
  }
}

}  // namespace rollbook
