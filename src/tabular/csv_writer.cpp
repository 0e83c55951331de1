/*
 * Builds CSV records in the buffer of Pieces, which passes them to the sink. The constructor puts
 * in the header, so it precedes any Row; Finish must follow the last row to send the rest.
 */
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
    // Doubles an inner quote: say "hi" becomes "say ""hi""".
    if (c == '"') record += '"';
    record += c;
  }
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
  // Called only after a complete record, so a piece never ends inside one.
  out_.Pass();
}

void CsvWriter::Row(std::span<const Cell> cells) {
  std::string& record = out_.text();
  for (std::size_t at = 0; at < cells.size(); ++at) {
    if (at > 0) record += ',';
    if (const auto* text = std::get_if<std::string>(&cells[at])) {
      AppendField(*text, record);
    } else {
      AppendDecimal(std::get<std::int64_t>(cells[at]), record);
    }
  }
  record += "\r\n";
  out_.Pass();
}

}  // namespace rollbook
