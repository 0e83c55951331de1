#include "tabular/csv_writer.h"

#include <cstdint>

namespace rollbook {

namespace {

// A field that holds one of these goes in quotes: a lone CR as much as CR LF, since a reader
// that ends records at either would otherwise cut the record there.
bool NeedsQuotes(std::string_view field) {
  // All four lie at or below the comma, where letters and digits do not.
  for (const char c : field) {
    if (static_cast<std::uint8_t>(c) <= ',' && (c == ',' || c == '"' || c == '\r' || c == '\n'))
      return true;
  }
  return false;
}

// The field as it is when nothing in it asks for quotes, else in quotes with its quotes
// doubled: runs between quotes are appended whole.
void AppendField(std::string_view field, std::string& record) {
  if (!NeedsQuotes(field)) {
    record += field;
    return;
  }
  record += '"';
  for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
    record.append(field.substr(0, quote + 1));
    record += '"';
    field.remove_prefix(quote + 1);
  }
  record += field;
  record += '"';
}

}  // namespace

CsvWriter::CsvWriter(std::span<const Column> columns, ByteSink write) : out_(std::move(write)) {
  std::string& record = out_.text();
  for (std::size_t at = 0; at < columns.size(); ++at) {
    if (at > 0) record += ',';
    AppendField(columns[at].name, record);
  }
  record += "\r\n";
  out_.Pass();
}

void CsvWriter::Row(std::span<const Cell> cells) {
  std::string& record = out_.text();
  for (std::size_t at = 0; at < cells.size(); ++at) {
    if (at > 0) record += ',';
    if (const auto* text = std::get_if<std::string_view>(&cells[at])) {
      AppendField(*text, record);
    } else {
      AppendDecimal(std::get<std::int64_t>(cells[at]), record);
    }
  }
  record += "\r\n";
  out_.Pass();
}

}  // namespace rollbook
