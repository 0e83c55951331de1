/*
 * Describes a user record as a table, so that code can go through the fields in a loop. Each entry
 * takes its place in the record from UserRecord and adds how to read the bytes and whether a
 * negative value is wrong. RecordProblems walks MemberFields() and reports in that order, while
 * the layout test compares the same span, row by row, with the manual page. A change to a name,
 * kind, meaning or the order therefore has to be made in the page too.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "userfile/user_record.h"

namespace rollbook {

// One field of a member's record with the name the report legends give it: a text field, or a
// signed number read by its width (2 or 4 bytes), most of them counts that no member can have
// below 0. The table is also what the manual page of the record layout is checked against.
struct MemberField {
  // Decides which check applies: text is searched for control bytes, a number is tested for its
  // sign. The manual page shows kText as "text" and a number as "int16" or "int32" by its width.
  enum class Kind { kText, kNumber };

  // Opens the problem text as it stands, as in "Uploads is -2147483648, below 0", and must equal
  // the field column of the manual page.
  std::string_view name;
  // Offset and width inside the record; for a number the width also selects how it is decoded.
  UserRecord::Field field;
  Kind kind;
  // Compared with the page character by character, and the page holds it on a single line.
  std::string_view meaning;  // what the field holds, as the manual page says it
  // False unless an entry sets it, so a new counter without it would have negative values accepted
  // silently.
  bool count = false;        // a count of things done, never below 0

  // The counter of a number field, widened with its sign.
  std::int32_t Number(const UserRecord& record) const {
    // Every width other than 2 is read as 4 bytes and the kind is not looked at, so callers must
    // rule out text fields first, as RecordProblems does. A 2-byte -1 comes back as -1, not 65535.
    return field.width == 2 ? record.Int16(field) : record.Int32(field);
  }
};

// The designators have to follow the order in which MemberField declares its members, or the entry
// does not compile.
inline constexpr MemberField kFirstNameField{.name = "First Name",
                                             .field = UserRecord::kFirstName,
                                             .kind = MemberField::Kind::kText,
                                             .meaning = "the member's first name"};
inline constexpr MemberField kLastNameField{.name = "Last Name",
                                            .field = UserRecord::kLastName,
                                            .kind = MemberField::Kind::kText,
                                            .meaning = "the member's last name"};
inline constexpr MemberField kPhoneNumberField{.name = "Phone Number",
                                               .field = UserRecord::kPhoneNumber,
                                               .kind = MemberField::Kind::kText,
                                               .meaning = "the member's telephone number"};
// The one number here without the count mark: a level may be negative, so -5 passes the record
// check.
inline constexpr MemberField kSecurityLevelField{
    .name = "Security Level",
    .field = UserRecord::kSecurityLevel,
    .kind = MemberField::Kind::kNumber,
    .meaning = "the member's security level on the board"};
inline constexpr MemberField kTimesOnField{.name = "Times On",
                                           .field = UserRecord::kTimesOn,
                                           .kind = MemberField::Kind::kNumber,
                                           .meaning = "the number of the member's logons",
                                           .count = true};
// A stored value with only its top bit set reads as -2147483648, so a count that ran past
// 2147483647 shows up as below 0.
inline constexpr MemberField kUploadsField{.name = "Uploads",
                                           .field = UserRecord::kUploads,
                                           .kind = MemberField::Kind::kNumber,
                                           .meaning = "the number of files the member uploaded",
                                           .count = true};
inline constexpr MemberField kDownloadsField{.name = "Downloads",
                                             .field = UserRecord::kDownloads,
                                             .kind = MemberField::Kind::kNumber,
                                             .meaning = "the number of files the member downloaded",
                                             .count = true};
inline constexpr MemberField kMessagesReadField{.name = "Messages Read",
                                                .field = UserRecord::kMessagesRead,
                                                .kind = MemberField::Kind::kNumber,
                                                .meaning = "the number of messages the member read",
                                                .count = true};
inline constexpr MemberField kMessagesLeftField{.name = "Messages Left",
                                                .field = UserRecord::kMessagesLeft,
                                                .kind = MemberField::Kind::kNumber,
                                                .meaning = "the number of messages the member left",
                                                .count = true};
inline constexpr MemberField kBulletinsReadField{
    .name = "Bulletins Read",
    .field = UserRecord::kBulletinsRead,
    .kind = MemberField::Kind::kNumber,
    .meaning = "the number of bulletins the member read",
    .count = true};
inline constexpr MemberField kStreetAddressField{.name = "Street Address",
                                                 .field = UserRecord::kStreetAddress,
                                                 .kind = MemberField::Kind::kText,
                                                 .meaning = "the member's street address"};
inline constexpr MemberField kCityField{.name = "City",
                                        .field = UserRecord::kCity,
                                        .kind = MemberField::Kind::kText,
                                        .meaning = "the member's city"};
inline constexpr MemberField kStateField{.name = "State",
                                         .field = UserRecord::kState,
                                         .kind = MemberField::Kind::kText,
                                         .meaning = "the member's state"};
// Kept as text, so leading zeros survive and the control byte check applies: "1910" followed by
// byte 7F is reported.
inline constexpr MemberField kZipCodeField{.name = "Zip Code",
                                           .field = UserRecord::kZipCode,
                                           .kind = MemberField::Kind::kText,
                                           .meaning = "the member's zip code"};
// Marked as a count, so a stored -1 gives "Lost Carriers is -1, below 0".
inline constexpr MemberField kLostCarriersField{
    .name = "Lost Carriers",
    .field = UserRecord::kLostCarriers,
    .kind = MemberField::Kind::kNumber,
    .meaning = "the number of the member's calls cut off by a lost carrier",
    .count = true};

// Every field the program reads, in the order of the record.
std::span<const MemberField> MemberFields();

}  // namespace rollbook
