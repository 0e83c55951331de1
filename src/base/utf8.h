#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rollbook {

// The UTF-8 bytes of one code point.
void AppendUtf8(char32_t code_point, std::string& out);

// The code points of UTF-8 text; nullopt when `text` is not well-formed UTF-8 (an overlong form,
// a surrogate, a cut sequence).
std::optional<std::u32string> DecodeUtf8(std::string_view text);

}  // namespace rollbook
