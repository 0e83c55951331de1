/*
 * Turns raw fields into UTF-8 text and joins finished fields into a record, quoting only where
 * needed.
 */
#include "commands/csv.h"

#include "base/cp437.h"

namespace rollbook {

namespace {

std::string QuotedField(std::string_view field) {
  if (field.find_first_of(",\"") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string CsvText(std::string_view field) { return FieldAsUtf8(field); }

std::string CsvRecord(std::span<const std::string> fields) {
  std::string record;
  for (const std::string& field : fields) {
    // The address marks the first field, so an empty one still counts: {"", "-5", ""} gives
    // ",-5,".
    if (&field != fields.data()) record += ',';
    record += QuotedField(field);
  }
  return record + "\r\n";
}

}  // namespace rollbook
