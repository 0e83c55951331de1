/*
 * Writes field values straight into a record's bytes at their offsets, and strings finished
 * records together as file contents.
 */
#include "userfile/record_builder.h"

#include <algorithm>

namespace rollbook {

RecordBuilder& RecordBuilder::Text(UserRecord::Field field, std::string_view text, char fill) {
  auto* start = record_.bytes().data() + field.offset;
  std::fill(start, start + field.width, static_cast<std::uint8_t>(fill));
  // Text longer than the field is cut at its width, so it cannot spill into the next field.
  std::copy_n(text.begin(), std::min(text.size(), field.width), start);
  return *this;
}

RecordBuilder& RecordBuilder::Int(UserRecord::Field field, std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  // Low byte first: -3 in two bytes becomes FD FF.
  for (std::size_t at = 0; at < field.width; ++at, bits >>= 8) {
    record_.bytes()[field.offset + at] = static_cast<std::uint8_t>(bits & 0xFF);
  }
  return *this;
}

std::string RecordBuilder::Bytes() const {
  return std::string(reinterpret_cast<const char*>(record_.bytes().data()), UserRecord::kSize);
}

std::string UserFileBytes(const std::vector<RecordBuilder>& records) {
  std::string bytes;
  for (const auto& record : records) bytes += record.Bytes();
  return bytes;
}

}  // namespace rollbook
