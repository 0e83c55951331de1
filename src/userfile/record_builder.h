#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/user_record.h"

namespace rollbook {

// Builds user records field by field, for the sample file and the tests. Text fields are
// padded with blanks to their width unless given at full width; reserved bytes stay zero.
class RecordBuilder {
 public:
  RecordBuilder& FirstName(std::string_view text) { return Text(UserRecord::kFirstName, text); }
  RecordBuilder& LastName(std::string_view text) { return Text(UserRecord::kLastName, text); }
  RecordBuilder& PhoneNumber(std::string_view text) { return Text(UserRecord::kPhoneNumber, text); }
  RecordBuilder& StreetAddress(std::string_view text) {
    return Text(UserRecord::kStreetAddress, text);
  }
  RecordBuilder& City(std::string_view text) { return Text(UserRecord::kCity, text); }
  RecordBuilder& State(std::string_view text) { return Text(UserRecord::kState, text); }
  RecordBuilder& ZipCode(std::string_view text) { return Text(UserRecord::kZipCode, text); }
  RecordBuilder& SecurityLevel(std::int16_t value) {
    return Int(UserRecord::kSecurityLevel, value);
  }
  RecordBuilder& LostCarriers(std::int16_t value) { return Int(UserRecord::kLostCarriers, value); }
  RecordBuilder& TimesOn(std::int32_t value) { return Int(UserRecord::kTimesOn, value); }
  RecordBuilder& Uploads(std::int32_t value) { return Int(UserRecord::kUploads, value); }
  RecordBuilder& Downloads(std::int32_t value) { return Int(UserRecord::kDownloads, value); }
  RecordBuilder& MessagesRead(std::int32_t value) { return Int(UserRecord::kMessagesRead, value); }
  RecordBuilder& MessagesLeft(std::int32_t value) { return Int(UserRecord::kMessagesLeft, value); }
  RecordBuilder& BulletinsRead(std::int32_t value) {
    return Int(UserRecord::kBulletinsRead, value);
  }

  // A text field set to exactly these bytes (shorter text is filled with `fill`).
  RecordBuilder& Text(UserRecord::Field field, std::string_view text, char fill = ' ');

  const UserRecord& record() const { return record_; }
  // The record's 414 bytes as they stand in the file.
  std::string Bytes() const;

 private:
  RecordBuilder& Int(UserRecord::Field field, std::int64_t value);

  UserRecord record_;
};

// The bytes of a user file holding these records, in order.
std::string UserFileBytes(const std::vector<RecordBuilder>& records);

}  // namespace rollbook
