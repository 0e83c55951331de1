#include "tabular/json_lines_writer.h"

#include <cstdint>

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
      return 0;
  }
}

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // The runs of characters that stand as they are are appended whole.
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, at - run);
    run = at + 1;
    if (const char escape = ShortEscape(c)) {
      out += '\\';
      out += escape;
    } else {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

JsonLinesWriter::JsonLinesWriter(std::span<const Column> columns, ByteSink write)
    : out_(std::move(write)) {
  for (const Column& column : columns) {
    std::string key;
    AppendJsonString(column.name, key);
    keys_.push_back(key + ':');
  }
}

void JsonLinesWriter::Row(std::span<const Cell> cells) {
  std::string& line = out_.text();
  line += '{';
  for (std::size_t at = 0; at < cells.size(); ++at) {
    if (at > 0) line += ',';
    line += keys_[at];
    if (const auto* text = std::get_if<std::string_view>(&cells[at])) {
      AppendJsonString(*text, line);
    } else {
      AppendDecimal(std::get<std::int64_t>(cells[at]), line);
    }
  }
  line += "}\n";
  out_.Pass();
}

}  // namespace rollbook
