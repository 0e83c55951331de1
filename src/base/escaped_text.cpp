/*
 * Turns control bytes into visible backslash escapes, one byte at a time. Both public functions
 * share one escaper, but EscapedLines hands it only control bytes other than newline, so a
 * backslash stays single there.
 */
#include "base/escaped_text.h"

#include <array>
#include <cstdio>

namespace rollbook {

namespace {

// Needs the unsigned value: where char is signed, a UTF-8 byte such as 0xC3 would be negative and
// count as below 0x20.
bool IsControl(unsigned char value) { return value < 0x20 || value == 0x7f; }

void AppendEscaped(char byte, std::string& out) {
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\x1b':
      out += "\\e";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  const auto value = static_cast<unsigned char>(byte);
  if (!IsControl(value)) {
    out += byte;
    return;
  }
  // Four characters and the closing NUL: byte 0x07 becomes \x07.
  std::array<char, 5> hex{};
  std::snprintf(hex.data(), hex.size(), "\\x%02X", value);
  out += hex.data();
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) AppendEscaped(byte, escaped);
  return escaped;
}

std::string EscapedLines(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\n' || !IsControl(value)) {
      escaped += byte;
    } else {
      AppendEscaped(byte, escaped);
    }
  }
  return escaped;
}

}  // namespace rollbook
