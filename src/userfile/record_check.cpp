#include "userfile/record_check.h"

#include <cstdio>

#include "userfile/member_fields.h"

namespace rollbook {

namespace {

constexpr unsigned char kDelete = 0x7F;

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == kDelete; }

// The value of a text field: its bytes before the fill of blanks and zero bytes.
std::string_view Value(std::string_view field) {
  const std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  return field.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The bytes of a value as ASCII text: a control byte and every byte above 7F as \xNN, so that
// the line reaches a terminal as it stands.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte) || byte >= 0x80 || byte == '\\') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

std::optional<std::string> FieldProblem(const MemberField& field, const UserRecord& record) {
  if (field.kind == MemberField::Kind::kText) {
    const std::string_view value = Value(record.Text(field.field));
    for (const char byte : value) {
      if (IsControl(static_cast<unsigned char>(byte))) {
        return std::string(field.name) + " holds control bytes: " + Escaped(value);
      }
    }
    return std::nullopt;
  }
  const std::int32_t number = field.Number(record);
  if (field.count && number < 0) {
    return std::string(field.name) + " is " + std::to_string(number) + ", below 0";
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> RecordProblems(const UserRecord& record) {
  std::vector<std::string> problems;
  for (const MemberField& field : MemberFields()) {
    if (auto problem = FieldProblem(field, record)) problems.push_back(*std::move(problem));
  }
  return problems;
}

std::int64_t PartialRecordBytes(std::int64_t length) {
  return length % static_cast<std::int64_t>(UserRecord::kSize);
}

std::optional<std::string> PartialRecordText(std::int64_t length) {
  const std::int64_t bytes = PartialRecordBytes(length);
  if (bytes == 0) return std::nullopt;
  if (bytes == 1) return "1 byte after the last whole record is not a member";
  return std::to_string(bytes) + " bytes after the last whole record are not a member";
}

}  // namespace rollbook
