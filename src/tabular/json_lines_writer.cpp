#include "tabular/json_lines_writer.h"

#include <cstdint>
#include <cstring>

namespace rollbook {

namespace {

// The two-character escapes JSON has; the other control characters take \u00XX.
char ShortEscape(char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      // Zero means that there is no short escape, which lets the caller test the result as a
      // condition.
      return 0;
  }
}

// The most bytes a string takes: every character a \u00XX, and the string in quotes.
std::size_t StringRoom(std::string_view text) { return 6 * text.size() + 2; }

// `text` as a JSON string at `at`, in quotes; returns the end of what it wrote.
char* PutJsonString(std::string_view text, char* at) {
  constexpr char kHex[] = "0123456789abcdef";
  *at++ = '"';
  // The runs of characters that stand as they are are copied whole.
  std::size_t run = 0;
  for (std::size_t next = 0; next < text.size(); ++next) {
    const char c = text[next];
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') continue;
    std::memcpy(at, text.data() + run, next - run);
    at += next - run;
    run = next + 1;
    *at++ = '\\';
    if (const char escape = ShortEscape(c)) {
      *at++ = escape;
    } else {
      *at++ = 'u';
      *at++ = '0';
      *at++ = '0';
      *at++ = kHex[byte >> 4];
      *at++ = kHex[byte & 0xF];
    }
  }
  std::memcpy(at, text.data() + run, text.size() - run);
  at += text.size() - run;
  *at++ = '"';
  return at;
}

constexpr std::string_view kLineEnd = "}\n";

}  // namespace

JsonLinesWriter::JsonLinesWriter(std::span<const Column> columns, ByteSink write)
    : out_(std::move(write)) {
  for (const Column& column : columns) {
    std::string key(StringRoom(column.name), '\0');
    key.resize(static_cast<std::size_t>(PutJsonString(column.name, key.data()) - key.data()));
    keys_.push_back(key + ':');
  }
}

void JsonLinesWriter::Row(std::span<const Cell> cells) {
  std::size_t size = 1 + kLineEnd.size();
  for (std::size_t at = 0; at < cells.size(); ++at) {
    const auto* text = std::get_if<std::string_view>(&cells[at]);
    size += 1 + keys_[at].size() + (text != nullptr ? StringRoom(*text) : kDecimalRoom);
  }
  char* at = out_.Room(size);
  *at++ = '{';
  for (std::size_t cell = 0; cell < cells.size(); ++cell) {
    if (cell > 0) *at++ = ',';
    std::memcpy(at, keys_[cell].data(), keys_[cell].size());
    at += keys_[cell].size();
    if (const auto* text = std::get_if<std::string_view>(&cells[cell])) {
      at = PutJsonString(*text, at);
    } else {
      at = PutDecimal(std::get<std::int64_t>(cells[cell]), at);
    }
  }
  std::memcpy(at, kLineEnd.data(), kLineEnd.size());
  out_.Keep(at + kLineEnd.size());
}

}  // namespace rollbook
