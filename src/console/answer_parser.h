#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rollbook {

// A text answer: blanks, tabs and line feeds before it skipped; a quoted text up to its
// closing quote, or the text up to the first comma without its trailing blanks. Anything but
// blanks after the value rejects the answer (nullopt).
std::optional<std::string> ParseTextAnswer(std::string_view answer);

struct RejectedNumber {};
struct NumberOverflow {};
using IntegerAnswer = std::variant<std::int16_t, RejectedNumber, NumberOverflow>;

// A decimal number answer (sign, digits, fraction, E or D exponent; blanks inside ignored),
// rounded half to even. Blank answers give 0.
IntegerAnswer ParseIntegerAnswer(std::string_view answer);

}  // namespace rollbook
