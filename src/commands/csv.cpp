#include "commands/csv.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/utf8.h"

namespace rollbook {

namespace {

constexpr std::uint8_t kDelete = 0x7F;

bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte == kDelete; }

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

std::string CsvText(std::string_view field) {
  std::string kept;
  for (const char c : field) {
    if (!IsControl(static_cast<std::uint8_t>(c))) kept += c;
  }
  kept.erase(kept.find_last_not_of(' ') + 1);
  std::string text;
  for (const char c : kept) AppendUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(c)), text);
  return text;
}

std::string CsvRecord(std::span<const std::string> fields) {
  std::string record;
  for (const std::string& field : fields) {
    if (&field != fields.data()) record += ',';
    record += QuotedField(field);
  }
  return record + "\r\n";
}

}  // namespace rollbook
