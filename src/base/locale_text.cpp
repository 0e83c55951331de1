/*
 * Converts text between the locale's character set and code points: the constructor settles
 * whether the UTF-8 helpers or the C library's mbrtowc and wcrtomb do the work, and Decode and
 * Encode both follow that choice.
 */
#include "base/locale_text.h"

#include <langinfo.h>

#include <climits>
#include <cwchar>

#include "base/utf8.h"

namespace rollbook {

namespace {

// The character set glibc gives the C and POSIX locales.
constexpr std::string_view kAsciiCharacterSet = "ANSI_X3.4-1968";

}  // namespace

LocaleText::LocaleText() {
  const char* name = ::nl_langinfo(CODESET);
  const std::string_view set = name != nullptr ? name : "";
  as_utf8_ = set.empty() || set == kAsciiCharacterSet || set == "UTF-8";
  character_set_ = as_utf8_ ? "UTF-8" : std::string(set);
}

std::optional<std::u32string> LocaleText::Decode(std::string_view bytes) const {
  if (as_utf8_) return DecodeUtf8(bytes);
  std::u32string text;
  std::mbstate_t state{};
  while (!bytes.empty()) {
    wchar_t character = 0;
    const std::size_t used = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
    // -1 marks an invalid sequence and -2 one cut short by the end of the bytes; either refuses
    // the whole text.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      return std::nullopt;
    }
    text += static_cast<char32_t>(character);
    // mbrtowc returns 0 for a NUL character, which still takes up one byte; without the 1 the loop
    // would never end.
    bytes.remove_prefix(used == 0 ? 1 : used);
  }
  return text;
}

std::string LocaleText::Encode(char32_t character) const {
  std::string bytes;
  if (as_utf8_) {
    AppendUtf8(character, bytes);
    return bytes;
  }
  std::mbstate_t state{};
  char encoded[MB_LEN_MAX];
  const std::size_t length = std::wcrtomb(encoded, static_cast<wchar_t>(character), &state);
  if (length == static_cast<std::size_t>(-1)) return "?";
  return std::string(encoded, length);
}

}  // namespace rollbook
