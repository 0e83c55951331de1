/*
 * Ties the fields of a user record to their report names, so that code can handle them one by one
 * without knowing the record's layout. Each constant pairs a name with the place and width that
 * UserRecord declares and a kind that says how to read the bytes. A caller either uses a constant
 * directly or loops over MemberFields(), checks the kind, and takes a counter through Number().
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "userfile/user_record.h"

namespace rollbook {

// One field of a member's record with the name the report legends give it: a text field, or a
// signed counter read by its width (2 or 4 bytes).
struct MemberField {
  enum class Kind { kText, kNumber };

  // A view, not a copy: the characters must outlive the field, as the string literals below do.
  std::string_view name;
  UserRecord::Field field;
  Kind kind;

  // The counter of a number field, widened with its sign.
  std::int32_t Number(const UserRecord& record) const {
    // Does not look at the kind, so it must be a kNumber field: a width other than 2 is read as
    // four bytes. The bytes 00 80 at width 2 give -32768, not 32768.
    return field.width == 2 ? record.Int16(field) : record.Int32(field);
  }
};

// Inline, so that the source files including this header share one object per field.
inline constexpr MemberField kFirstNameField{"First Name", UserRecord::kFirstName,
                                             MemberField::Kind::kText};
inline constexpr MemberField kLastNameField{"Last Name", UserRecord::kLastName,
                                            MemberField::Kind::kText};
inline constexpr MemberField kPhoneNumberField{"Phone Number", UserRecord::kPhoneNumber,
                                               MemberField::Kind::kText};
inline constexpr MemberField kSecurityLevelField{"Security Level", UserRecord::kSecurityLevel,
                                                 MemberField::Kind::kNumber};
inline constexpr MemberField kTimesOnField{"Times On", UserRecord::kTimesOn,
                                           MemberField::Kind::kNumber};
inline constexpr MemberField kUploadsField{"Uploads", UserRecord::kUploads,
                                           MemberField::Kind::kNumber};
inline constexpr MemberField kDownloadsField{"Downloads", UserRecord::kDownloads,
                                             MemberField::Kind::kNumber};
inline constexpr MemberField kMessagesReadField{"Messages Read", UserRecord::kMessagesRead,
                                                MemberField::Kind::kNumber};
inline constexpr MemberField kMessagesLeftField{"Messages Left", UserRecord::kMessagesLeft,
                                                MemberField::Kind::kNumber};
inline constexpr MemberField kBulletinsReadField{"Bulletins Read", UserRecord::kBulletinsRead,
                                                 MemberField::Kind::kNumber};
inline constexpr MemberField kStreetAddressField{"Street Address", UserRecord::kStreetAddress,
                                                 MemberField::Kind::kText};
inline constexpr MemberField kCityField{"City", UserRecord::kCity, MemberField::Kind::kText};
inline constexpr MemberField kStateField{"State", UserRecord::kState, MemberField::Kind::kText};
inline constexpr MemberField kZipCodeField{"Zip Code", UserRecord::kZipCode,
                                           MemberField::Kind::kText};
inline constexpr MemberField kLostCarriersField{"Lost Carriers", UserRecord::kLostCarriers,
                                                MemberField::Kind::kNumber};

// Every field the program reads, in the order of the record.
std::span<const MemberField> MemberFields();

}  // namespace rollbook
