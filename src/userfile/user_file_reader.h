#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/unique_fd.h"
#include "userfile/user_record.h"

namespace rollbook {

// Reads the user file record by record, in file order, only ever for reading. A missing file
// is created empty first. Failures throw Failure with the stop message that fits the error.
class UserFileReader {
 public:
  static constexpr const char* kFileName = "USERS.DAT";

  // `path` names the user file; the program uses USERS.DAT in the current directory.
  explicit UserFileReader(std::filesystem::path path = kFileName);

  void Open();
  std::int64_t Length() const { return length_; }
  // The number of whole records; a shorter tail is no record.
  std::int64_t RecordCount() const {
    return length_ / static_cast<std::int64_t>(UserRecord::kSize);
  }
  // Fills `record` with the next whole record; false, leaving it untouched, at the end.
  bool Next(UserRecord& record);
  // The next whole record where it lies in the reader's buffer, without a copy; valid until the
  // next read or Close. nullptr at the end.
  const UserRecord* NextInPlace();
  void Close();

 private:
  bool FillBuffer();

  std::filesystem::path path_;
  UniqueFd fd_;
  std::int64_t length_ = 0;
  std::int64_t next_offset_ = 0;  // where the buffer's next read starts
  std::vector<UserRecord> buffer_;
  std::size_t buffered_ = 0;  // whole records in the buffer
  std::size_t taken_ = 0;     // of which delivered
  bool at_end_ = false;
};

}  // namespace rollbook
