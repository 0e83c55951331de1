#include "tabular/csv_writer.h"

namespace rollbook {

namespace {

void AppendField(std::string_view field, std::string& record) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    record += field;
    return;
  }
  record += '"';
  for (const char c : field) {
    if (c == '"') record += '"';
    record += c;
  }
  record += '"';
}

}  // namespace

CsvWriter::CsvWriter(std::span<const Column> columns, ByteSink write) : write_(std::move(write)) {
  for (std::size_t at = 0; at < columns.size(); ++at) {
    if (at > 0) record_ += ',';
    AppendField(columns[at].name, record_);
  }
  record_ += "\r\n";
  write_(record_);
}

void CsvWriter::Row(std::span<const Cell> cells) {
  record_.clear();
  for (std::size_t at = 0; at < cells.size(); ++at) {
    if (at > 0) record_ += ',';
    if (const auto* text = std::get_if<std::string>(&cells[at])) {
      AppendField(*text, record_);
    } else {
      AppendDecimal(std::get<std::int64_t>(cells[at]), record_);
    }
  }
  record_ += "\r\n";
  write_(record_);
}

}  // namespace rollbook
