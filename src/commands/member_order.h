#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/member_fields.h"
#include "userfile/user_file_reader.h"

namespace rollbook {

// The order a command takes the members in (--sort FIELD, --reverse), instead of file order.
struct MemberOrder {
  const MemberField* field = nullptr;
  bool reverse = false;
};

// A field's name for --sort: its export name in lower case with dashes ("zip-code").
std::string SortName(const MemberField& field);
// The field of a --sort name; nullptr for none.
const MemberField* FieldOfSortName(std::string_view name);
// "first-name, last-name, ...".
std::string SortNames();

// The numbers (from 1) of every whole record of the reader's file in `order`: members of equal
// keys keep their file order in either direction; text compared as the
// search compares (code page 437 bytes, a to z folded to upper case, the whole field), numbers
// as numbers. One pass over the file; it holds one key and one record number per member.
std::vector<std::uint32_t> SortedRecords(UserFileReader& reader, const MemberOrder& order);

}  // namespace rollbook
