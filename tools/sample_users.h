#pragma once

#include <filesystem>
#include <string>

#include "userfile/record_builder.h"

namespace rollbook {

// Synthetic members for a sample user file, the same for every run: member `index` (0 or more)
// always has the same fields. The names, phone numbers and addresses are made up; the cities,
// states and zip codes come in the mixed spellings operators type in, and the security levels and
// counters include zero, negative and large values.
RecordBuilder SampleMember(int index);

// The bytes of a user file of `count` sample members, member 0 first.
std::string SampleUserFile(int count);

// Writes SampleUserFile(count) to `path`, replacing what was there. Throws
// std::runtime_error when the file cannot be written.
void WriteSampleUserFile(const std::filesystem::path& path, int count);

}  // namespace rollbook
