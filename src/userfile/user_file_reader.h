#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <source_location>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "userfile/user_record.h"

namespace rollbook {

// Reads the user file record by record, in file order, only ever for reading. A missing file
// is created empty first, unless the reader is told to refuse it. Failures throw Failure with
// the stop message that fits the error, named after the file with the system's reason.
class UserFileReader {
 public:
  static constexpr const char* kFileName = "USERS.DAT";
  // What Open does when the file is missing.
  enum class Missing { kCreateEmpty, kFail };

  // `path` names the user file; the program uses USERS.DAT in the current directory.
  explicit UserFileReader(std::filesystem::path path = kFileName,
                          Missing missing = Missing::kCreateEmpty);

  // The name that the lines about the file give it (the path by default), such as the file
  // with the folder that the program was told to run in.
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }

  void Open();
  std::int64_t Length() const { return length_; }
  // The number of whole records; a shorter tail is no record.
  std::int64_t RecordCount() const {
    return length_ / static_cast<std::int64_t>(UserRecord::kSize);
  }
  // Fills `record` with the next whole record; false, leaving it untouched, at the end.
  bool Next(UserRecord& record);
  // The next whole record where it lies in the reader's buffer, without a copy; valid until the
  // next read or Close. nullptr at the end. Inline: a pass asks for every record.
  const UserRecord* NextInPlace() {
    if (taken_ == buffered_ && !FillBuffer()) return nullptr;
    const std::byte* bytes = buffer_.get() + taken_++ * UserRecord::kSize;
    return std::launder(reinterpret_cast<const UserRecord*>(bytes));
  }
  void Close();
  // The number in the file (from 1) of the record delivered last.
  std::int64_t RecordNumber() const;
  // From the next Open, delivers the records whose numbers (from 1) `order` holds, in its
  // order, instead of every record in file order; a record no longer whole in the file ends the
  // pass. An empty order is file order again.
  void set_order(std::vector<std::uint32_t> order) { order_ = std::move(order); }
  // Runs `check` before every block of records is read: a pass hears a signal, and takes in
  // the keys typed meanwhile, whether or not it prints. The check may throw to end the pass.
  void set_block_check(std::function<void()> check) { block_check_ = std::move(check); }
  // Runs `progress` before every block of records is read, with the records delivered so far
  // in this pass and the pass's whole records: a command shows how far it is.
  void set_progress(std::function<void(std::int64_t done, std::int64_t total)> progress) {
    progress_ = std::move(progress);
  }

 private:
  // Reads the next block of whole records; false when none is left or the file is closed.
  bool FillBuffer();
  // FillBuffer for a pass in the order given.
  bool FillBufferInOrder();
  UniqueFd CreateEmpty() const;

  // Fails to open for the system's `error`, with its stop message.
  [[noreturn]] void FailWith(int error,
                             std::source_location where = std::source_location::current()) const;
  [[noreturn]] void Fail(std::string message, int error = 0,
                         std::source_location where = std::source_location::current()) const;

  std::filesystem::path path_;
  std::string name_;
  Missing missing_;
  UniqueFd fd_;
  std::int64_t length_ = 0;
  std::int64_t next_offset_ = 0;  // where the buffer's next read starts
  // Room for a block of records, left as it was allocated until a read fills it: a file that
  // is only measured never touches its pages. An array of bytes holds the records read into it.
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t buffered_ = 0;  // whole records in the buffer
  std::size_t taken_ = 0;     // of which delivered
  bool at_end_ = false;
  std::function<void()> block_check_;
  std::function<void(std::int64_t, std::int64_t)> progress_;
  std::vector<std::uint32_t> order_;  // empty for file order
  std::size_t ordered_next_ = 0;      // the place in order_ of the next record read
};

}  // namespace rollbook
