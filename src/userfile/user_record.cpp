/*
 * Assembles signed counters byte by byte, lowest byte first, so the result depends neither on the
 * host's byte order nor on how a field is aligned.
 */
#include "userfile/user_record.h"

namespace rollbook {

std::int16_t UserRecord::Int16(Field field) const {
  const auto low = static_cast<std::uint16_t>(bytes_[field.offset]);
  const auto high = static_cast<std::uint16_t>(bytes_[field.offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::int32_t UserRecord::Int32(Field field) const {
  std::uint32_t value = 0;
  for (std::size_t at = 4; at-- > 0;) value = (value << 8) | bytes_[field.offset + at];
  return static_cast<std::int32_t>(value);
}

}  // namespace rollbook
