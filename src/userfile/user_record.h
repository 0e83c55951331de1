/*
 * Gives typed access to one fixed-size record while keeping it as plain bytes. Each named accessor
 * passes a field's place to Text, Int16 or Int32, which view or assemble the bytes at that offset.
 * Nothing is converted on loading, so the reader can treat a stretch of its buffer as a record
 * without a copy.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace rollbook {

// One 414-byte record of the user file, read in place: text fields at their full width (fill
// bytes and zero bytes included), counters as signed little-endian integers.
class UserRecord {
 public:
  static constexpr std::size_t kSize = 414;
  using Bytes = std::array<std::uint8_t, kSize>;

  // Offsets and widths of the fields the program reads.
  struct Field {
    // Counted from 0 at the start of the record.
    std::size_t offset;
    // Read by Text alone; Int16 and Int32 take two and four bytes whatever it says.
    std::size_t width;
  };
  static constexpr Field kFirstName{0, 16};
  static constexpr Field kLastName{16, 16};
  static constexpr Field kPhoneNumber{61, 16};
  static constexpr Field kSecurityLevel{102, 2};
  static constexpr Field kTimesOn{108, 4};
  // An odd offset, like that of the next counter: an integer load through a pointer would be
  // misaligned here, so Int32 goes byte by byte.
  static constexpr Field kUploads{133, 4};
  static constexpr Field kDownloads{137, 4};
  static constexpr Field kMessagesRead{168, 4};
  static constexpr Field kMessagesLeft{172, 4};
  static constexpr Field kBulletinsRead{180, 4};
  static constexpr Field kStreetAddress{258, 26};
  static constexpr Field kCity{310, 26};
  static constexpr Field kState{336, 11};
  static constexpr Field kZipCode{347, 11};
  static constexpr Field kLostCarriers{394, 2};

  UserRecord() { bytes_.fill(0); }

  std::string_view FirstName() const { return Text(kFirstName); }
  std::string_view LastName() const { return Text(kLastName); }
  std::string_view PhoneNumber() const { return Text(kPhoneNumber); }
  std::string_view StreetAddress() const { return Text(kStreetAddress); }
  std::string_view City() const { return Text(kCity); }
  std::string_view State() const { return Text(kState); }
  std::string_view ZipCode() const { return Text(kZipCode); }

  std::int16_t SecurityLevel() const { return Int16(kSecurityLevel); }
  std::int16_t LostCarriers() const { return Int16(kLostCarriers); }
  std::int32_t TimesOn() const { return Int32(kTimesOn); }
  std::int32_t Uploads() const { return Int32(kUploads); }
  std::int32_t Downloads() const { return Int32(kDownloads); }
  std::int32_t MessagesRead() const { return Int32(kMessagesRead); }
  std::int32_t MessagesLeft() const { return Int32(kMessagesLeft); }
  std::int32_t BulletinsRead() const { return Int32(kBulletinsRead); }

  // The view points into this record and lasts no longer than it does. The field must lie within
  // kSize, as nothing checks it.
  std::string_view Text(Field field) const {
    return {reinterpret_cast<const char*>(bytes_.data() + field.offset), field.width};
  }
  // Defined here so that a pass reading counters of every record inlines them.
  std::int16_t Int16(Field field) const {
    const auto low = static_cast<std::uint16_t>(bytes_[field.offset]);
    const auto high = static_cast<std::uint16_t>(bytes_[field.offset + 1]);
    // The bytes 0x00 0x80 give 0x8000, which becomes -32768 as a signed value.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }
  std::int32_t Int32(Field field) const {
    std::uint32_t value = 0;
    // Goes from the highest byte down: 04 03 02 01 builds 0x01, 0x0102, 0x010203 and then
    // 0x01020304, whatever the byte order of the machine. The shifts stay unsigned, so a set top
    // bit does no harm.
    for (std::size_t at = 4; at-- > 0;) value = (value << 8) | bytes_[field.offset + at];
    return static_cast<std::int32_t>(value);
  }

  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  // The sole data member, with byte alignment: a record may start at any address in the buffer,
  // and another member would break the size asserted below.
  Bytes bytes_;
};

static_assert(sizeof(UserRecord) == UserRecord::kSize && std::is_trivially_copyable_v<UserRecord>,
              "a record is read straight into its bytes");

}  // namespace rollbook
