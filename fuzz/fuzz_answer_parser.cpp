// Fuzzes the parsing of typed answers: any answer of up to 255 bytes (the longest the line
// editor takes) is either accepted with a value that obeys the parsing rules or rejected, and
// the same answer always gives the same result.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/answer_parser.h"

namespace rollbook {
namespace {

constexpr std::size_t kLongestAnswer = 255;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameResult(const IntegerAnswer& a, const IntegerAnswer& b) {
  if (a.index() != b.index()) return false;
  if (const auto* value = std::get_if<std::int16_t>(&a)) return *value == std::get<std::int16_t>(b);
  return true;
}

std::string WithoutBlanks(std::string_view answer) {
  std::string packed;
  for (const char c : answer) {
    if (!IsBlank(c)) packed += c;
  }
  return packed;
}

// The value of a plain decimal number (sign, at most 15 digits, fraction, exponent of at most
// three digits) by an independent route: strtold and rounding half to even. nullopt for any
// other text.
std::optional<long double> ReferenceValue(std::string packed) {
  std::size_t at = 0;
  if (at < packed.size() && (packed[at] == '+' || packed[at] == '-')) ++at;
  std::size_t digits = 0;
  for (; at < packed.size() && IsDigit(packed[at]); ++at) ++digits;
  if (at < packed.size() && packed[at] == '.') {
    for (++at; at < packed.size() && IsDigit(packed[at]); ++at) ++digits;
  }
  if (digits == 0 || digits > 15) return std::nullopt;
  if (at < packed.size() && std::string_view("EeDd").find(packed[at]) != std::string_view::npos) {
    packed[at++] = 'E';
    if (at < packed.size() && (packed[at] == '+' || packed[at] == '-')) ++at;
    std::size_t exponent_digits = 0;
    for (; at < packed.size() && IsDigit(packed[at]); ++at) ++exponent_digits;
    if (exponent_digits > 3) return std::nullopt;
  }
  if (at != packed.size()) return std::nullopt;
  // An exponent without digits ("1E", "1E+") is no exponent; strtold stops before it too.
  return std::nearbyint(std::strtold(packed.c_str(), nullptr));
}

void CheckInteger(std::string_view answer) {
  const IntegerAnswer result = ParseIntegerAnswer(answer);
  Check(SameResult(result, ParseIntegerAnswer(answer)));

  // Blanks, tabs and line feeds anywhere are ignored: around the answer and between any bytes.
  Check(SameResult(result, ParseIntegerAnswer("  " + std::string(answer) + " \t")));
  std::string spread;
  for (const char c : answer) (spread += c) += '\n';
  Check(SameResult(result, ParseIntegerAnswer(spread)));

  const std::string packed = WithoutBlanks(answer);
  if (packed.empty()) Check(SameResult(result, IntegerAnswer{std::int16_t{0}}));
  if (const auto* value = std::get_if<std::int16_t>(&result)) {
    Check(*value >= -32768 && *value <= 32767);
    // The value printed back as a plain number reads as itself.
    Check(SameResult(result, ParseIntegerAnswer(std::to_string(*value))));
  }
  if (const auto reference = ReferenceValue(packed)) {
    const bool fits = *reference >= -32768.0L && *reference <= 32767.0L;
    if (fits) {
      Check(SameResult(result, IntegerAnswer{static_cast<std::int16_t>(*reference)}));
    } else {
      Check(std::holds_alternative<NumberOverflow>(result));
    }
  } else if (!packed.empty() && !IsDigit(packed[0]) && packed[0] != '+' && packed[0] != '-' &&
             packed[0] != '.') {
    Check(std::holds_alternative<RejectedNumber>(result));
  }
}

void CheckText(std::string_view answer) {
  const std::optional<std::string> result = ParseTextAnswer(answer);
  Check(result == ParseTextAnswer(answer));
  // Leading blanks, tabs and line feeds are skipped.
  Check(result == ParseTextAnswer(" \t\n" + std::string(answer)));
  if (result) {
    Check(result->size() <= answer.size());
    Check(answer.find(*result) != std::string_view::npos);
  }
  // Without quotes and commas every answer is accepted: the text without the blanks around it.
  if (answer.find_first_of("\",") == std::string_view::npos) {
    std::string_view trimmed = answer;
    while (!trimmed.empty() && IsBlank(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    Check(result.has_value() && *result == trimmed);
  }
  // A comma outside quotes never gets into an unquoted value.
  if (result && answer.find('"') == std::string_view::npos) {
    Check(result->find(',') == std::string::npos);
  }
}

}  // namespace
}  // namespace rollbook

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > rollbook::kLongestAnswer) return -1;
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  rollbook::CheckText(answer);
  rollbook::CheckInteger(answer);
  return 0;
}
