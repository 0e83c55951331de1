#pragma once

#include <filesystem>
#include <stdexcept>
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

// What becomes of a file already at the path written to.
enum class ExistingFile { kKeep, kReplace };

// Thrown when the file to write is there already and is to be kept.
class SampleFileExists : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes SampleUserFile(count) to `path`. A file already there (a board's real user file,
// perhaps) is replaced only with ExistingFile::kReplace; with kKeep it is left untouched and
// SampleFileExists is thrown. Throws std::runtime_error when the file cannot be written.
void WriteSampleUserFile(const std::filesystem::path& path, int count, ExistingFile existing);

}  // namespace rollbook
