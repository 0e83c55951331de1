#pragma once

#include <cstdint>
#include <optional>

namespace rollbook {

// The Unicode character that shows a code page 437 byte on a modern terminal.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte of a typed character; nullopt when the code page has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

}  // namespace rollbook
