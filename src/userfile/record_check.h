#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "userfile/user_record.h"

namespace rollbook {

// What no member could have given in one record, one text for each field that cannot be
// right, in record order: a text field holding a control byte before its fill (the blanks or
// zero bytes after the value), shown escaped ("First Name holds control bytes:
// \x1b]0;x\x07"), and a count below 0 ("Times On is -4, below 0"). Empty for a record that may
// be right.
std::vector<std::string> RecordProblems(const UserRecord& record);

// The bytes of a user file of `length` bytes after its last whole record; 0 when it is whole.
std::int64_t PartialRecordBytes(std::int64_t length);

// What a user file of `length` bytes says about its tail, "100 bytes after the last whole
// record are not a member"; nullopt when it is whole.
std::optional<std::string> PartialRecordText(std::int64_t length);

}  // namespace rollbook
