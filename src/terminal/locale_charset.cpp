/*
 * Turns code page 437 rows into locale text through a 256-entry glyph table that the constructor
 * fills once, so a later setlocale does not change it.
 */
#include "terminal/locale_charset.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "base/cp437.h"

namespace rollbook {

namespace {

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool Representable(wchar_t wide) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1);
}

}  // namespace

LocaleCharset::LocaleCharset() : utf8_(CodesetIsUtf8()) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto wide = static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    // In an ISO-8859-1 locale, 0x82 (é) stays and 0xE9 (Θ) becomes '?'.
    glyphs_[byte] = utf8_ || Representable(wide) ? wide : L'?';
  }
}

std::string LocaleCharset::Encode(std::string_view cp437) const {
  std::string text;
  text.reserve(cp437.size());
  for (const char c : cp437) {
    const wchar_t wide = Glyph(static_cast<std::uint8_t>(c));
    if (utf8_) {
      AppendUtf8(static_cast<char32_t>(wide), text);
      continue;
    }
    char bytes[MB_LEN_MAX];
    // A fresh state for each character keeps shift state from carrying into the next.
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, wide, &state);
    // The table holds only glyphs that could be encoded, so this catches a locale changed since
    // construction.
    if (length == static_cast<std::size_t>(-1)) {
      text += '?';
    } else {
      text.append(bytes, length);
    }
  }
  return text;
}

}  // namespace rollbook
