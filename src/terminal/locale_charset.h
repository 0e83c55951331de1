#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace rollbook {

// The character set of the operator's locale (set with setlocale before this is made), and how
// code page 437 bytes are shown in it. Characters the locale cannot show become '?'.
class LocaleCharset {
 public:
  LocaleCharset();

  bool utf8() const { return utf8_; }
  // The character that shows `byte` in the locale.
  wchar_t Glyph(std::uint8_t byte) const { return glyphs_[byte]; }
  // A row of the screen as text of the locale.
  std::string Encode(std::string_view cp437) const;

 private:
  bool utf8_ = false;
  wchar_t glyphs_[256] = {};
};

}  // namespace rollbook
