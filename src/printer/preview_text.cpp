#include "printer/preview_text.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/locale_text.h"

namespace rollbook {

namespace {

constexpr char kReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::uint8_t kDelete = 0x7F;

bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte == kDelete; }

}  // namespace

PreviewText::PreviewText() {
  const LocaleText locale;
  for (std::size_t byte = 0; byte < characters_.size(); ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (IsControl(code)) continue;
    characters_[byte] =
        code < 0x80 ? std::string(1, static_cast<char>(code)) : locale.Encode(Cp437ToUnicode(code));
  }
}

void PreviewText::Convert(std::string_view bytes, std::string& text) {
  text.reserve(text.size() + bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    // Most of a report is plain ASCII, taken in runs.
    std::size_t run = at;
    while (run < bytes.size() && !IsControl(static_cast<std::uint8_t>(bytes[run])) &&
           static_cast<std::uint8_t>(bytes[run]) < 0x80) {
      ++run;
    }
    if (run > at) {
      text.append(bytes.substr(at, run - at));
      holding_return_ = false;
      at = run;
      continue;
    }
    const char byte = bytes[at++];
    if (holding_return_ && byte == kLineFeed) text += kLineFeed;
    holding_return_ = byte == kReturn;
    text += characters_[static_cast<std::uint8_t>(byte)];
  }
}

}  // namespace rollbook
