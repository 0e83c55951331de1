/*
 * Turns the line typed at a prompt into a text or a 16-bit integer. Text is cut straight from the
 * line. A number goes through three steps: white space is squeezed out, the rest is read into
 * digits and a power of ten, and that pair is rounded and range checked. Digits stay a string
 * until few are left, so long input cannot overflow.
 */
#include "console/answer_parser.h"

#include <algorithm>

namespace rollbook {

namespace {

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as its decimal digits and a power of ten: value = digits x 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// Reads the number that fills all of `text`; nullopt when it is not one.
std::optional<Decimal> ReadDecimal(std::string_view text) {
  Decimal number;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
  bool any_digit = false;
  for (; at < text.size() && IsDigit(text[at]); ++at, any_digit = true) number.digits += text[at];
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && IsDigit(text[at]); ++at, any_digit = true) {
      number.digits += text[at];
      // Each fraction digit lowers the exponent: "2.51" becomes digits 251 with exponent -2.
      --number.exponent;
    }
  }
  if (!any_digit) return std::nullopt;
  if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
    ++at;
    bool negative_exponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negative_exponent = text[at++] == '-';
    }
    long exponent = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      // The cap keeps the sum within a long however many digits follow, while the loop still
      // consumes them.
      exponent = std::min(exponent * 10 + (text[at] - '0'), 100000L);
    }
    number.exponent += negative_exponent ? -exponent : exponent;
  }
  if (at != text.size()) return std::nullopt;
  return number;
}

// Rounds half to even and checks the 16-bit range.
IntegerAnswer ToInteger(Decimal number) {
  // Without its leading zeros the length of the digits tells their size. All zeros leave nothing,
  // so "0E99999" gives 0 before the exponent counts.
  number.digits.erase(0, std::min(number.digits.find_first_not_of('0'), number.digits.size()));
  if (number.digits.empty()) return std::int16_t{0};
  std::string whole;
  std::string fraction;
  if (number.exponent >= 0) {
    whole = number.digits + std::string(static_cast<std::size_t>(number.exponent), '0');
  } else {
    const auto shift = static_cast<std::size_t>(-number.exponent);
    // The point lies at or before the first digit: .05 has digits 5 and shift 2, so the fraction
    // is "05".
    if (shift >= number.digits.size()) {
      fraction = std::string(shift - number.digits.size(), '0') + number.digits;
    } else {
      whole = number.digits.substr(0, number.digits.size() - shift);
      fraction = number.digits.substr(number.digits.size() - shift);
    }
  }
  // More than six digits without leading zeros is at least 1000000, out of range; the limit also
  // keeps std::stol from throwing.
  if (whole.size() > 6) return NumberOverflow{};
  long value = whole.empty() ? 0 : std::stol(whole);
  if (!fraction.empty() && fraction[0] >= '5') {
    const bool exactly_half =
        fraction[0] == '5' && fraction.find_first_not_of('0', 1) == std::string::npos;
    // 2.5 stays 2, 3.5 becomes 4, and 2.51 is past the half, so it becomes 3.
    if (!exactly_half || value % 2 == 1) ++value;
  }
  if (number.negative) value = -value;
  // Checked after rounding: -32768.5 rounds to -32768 and fits, 32767.5 rounds to 32768 and
  // overflows.
  if (value < -32768 || value > 32767) return NumberOverflow{};
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::optional<std::string> ParseTextAnswer(std::string_view answer) {
  std::size_t at = 0;
  while (at < answer.size() && IsLeadingSpace(answer[at])) ++at;
  std::string value;
  if (at < answer.size() && answer[at] == '"') {
    const auto close = answer.find('"', at + 1);
    const auto end = close == std::string_view::npos ? answer.size() : close;
    value = answer.substr(at + 1, end - at - 1);
    at = close == std::string_view::npos ? answer.size() : close + 1;
  } else {
    const auto comma = answer.find(',', at);
    const auto end = comma == std::string_view::npos ? answer.size() : comma;
    value = answer.substr(at, end - at);
    // On an empty value npos + 1 wraps to 0, and erasing from there is valid.
    value.erase(value.find_last_not_of(' ') + 1);
    at = end;
  }
  while (at < answer.size() && answer[at] == ' ') ++at;
  if (at != answer.size()) return std::nullopt;
  return value;
}

IntegerAnswer ParseIntegerAnswer(std::string_view answer) {
  std::string packed;
  std::copy_if(answer.begin(), answer.end(), std::back_inserter(packed),
               [](char c) { return !IsLeadingSpace(c); });
  if (packed.empty()) return std::int16_t{0};
  const auto number = ReadDecimal(packed);
  if (!number) return RejectedNumber{};
  return ToInteger(*number);
}

}  // namespace rollbook
