/*
 * Lists the header's field constants in one table for callers that loop over them.
 */
#include "userfile/member_fields.h"

#include <array>

namespace rollbook {

std::span<const MemberField> MemberFields() {
  // Static, because the returned span only points at the array.
  static constexpr std::array kFields{
      kFirstNameField,    kLastNameField,      kPhoneNumberField,   kSecurityLevelField,
      kTimesOnField,      kUploadsField,       kDownloadsField,     kMessagesReadField,
      kMessagesLeftField, kBulletinsReadField, kStreetAddressField, kCityField,
      kStateField,        kZipCodeField,       kLostCarriersField,
  };
  return kFields;
}

}  // namespace rollbook
