#include "userfile/user_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <source_location>
#include <string>

#include "base/failure.h"
#include "userfile/file_errors.h"

namespace rollbook {

// A user file may pass 2 GiB: built without 64-bit offsets (i386 without
// _FILE_OFFSET_BITS=64) the reader could not go past it.
static_assert(sizeof(off_t) >= 8, "the user file's offsets need 64 bits");

namespace {

// Records read from the file in one go: about 400 KB, few enough reads that the system calls
// cost little, and a buffer that still fits the processor's second-level cache, where each
// record is handed out in place.
constexpr std::size_t kRecordsPerRead = 1000;

UniqueFd OpenForReading(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

UserFileReader::UserFileReader(std::filesystem::path path, Missing missing)
    : path_(std::move(path)), name_(path_.string()), missing_(missing) {}

void UserFileReader::FailWith(int error, std::source_location where) const {
  Fail(OpenFailureMessage(error), error, where);
}

void UserFileReader::Fail(std::string message, int error, std::source_location where) const {
  Failure failure = error != 0 ? Failure(std::move(message), SystemError{error}, where)
                               : Failure(std::move(message), where);
  failure.set_subject(name_);
  throw failure;
}

// Creates the missing file without following a link or replacing anything that appeared in
// the meantime, then opens it for reading like any other.
UniqueFd UserFileReader::CreateEmpty() const {
  // With O_EXCL a link at the path, even a dangling one, is never followed.
  const UniqueFd created(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!created.valid() && errno != EEXIST) FailWith(errno);
  UniqueFd fd = OpenForReading(path_);
  if (!fd.valid() && errno == ENOENT) Fail("Path/File access error", ENOENT);
  if (!fd.valid()) FailWith(errno);
  return fd;
}

void UserFileReader::Open() {
  Close();
  fd_ = OpenForReading(path_);
  if (!fd_.valid() && (errno != ENOENT || missing_ == Missing::kFail)) FailWith(errno);
  if (!fd_.valid()) fd_ = CreateEmpty();
  struct stat status {};
  if (::fstat(fd_.get(), &status) != 0) FailWith(errno);
  if (!S_ISREG(status.st_mode))
    Fail("Path/File access error", S_ISDIR(status.st_mode) ? EISDIR : 0);
  length_ = status.st_size;
  next_offset_ = 0;
  ordered_next_ = 0;
  buffered_ = taken_ = 0;
  at_end_ = false;
  if (!buffer_)
    buffer_ = std::make_unique_for_overwrite<std::byte[]>(kRecordsPerRead * UserRecord::kSize);
}

bool UserFileReader::Next(UserRecord& record) {
  const UserRecord* next = NextInPlace();
  if (next == nullptr) return false;
  record = *next;
  return true;
}

std::int64_t UserFileReader::RecordNumber() const {
  if (!order_.empty()) return order_[ordered_next_ - buffered_ + taken_ - 1];
  return next_offset_ / static_cast<std::int64_t>(UserRecord::kSize) -
         static_cast<std::int64_t>(buffered_) + static_cast<std::int64_t>(taken_);
}

bool UserFileReader::FillBufferInOrder() {
  taken_ = 0;
  buffered_ = 0;
  auto* const bytes = reinterpret_cast<char*>(buffer_.get());
  while (buffered_ < kRecordsPerRead && ordered_next_ < order_.size()) {
    const auto offset =
        static_cast<off_t>(order_[ordered_next_] - 1) * static_cast<off_t>(UserRecord::kSize);
    std::size_t got_bytes = 0;
    while (got_bytes < UserRecord::kSize) {
      const ssize_t got =
          ::pread(fd_.get(), bytes + buffered_ * UserRecord::kSize + got_bytes,
                  UserRecord::kSize - got_bytes, offset + static_cast<off_t>(got_bytes));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int error = errno;
        Fail(ReadFailureMessage(error), error);
      }
      if (got == 0) break;
      got_bytes += static_cast<std::size_t>(got);
    }
    if (got_bytes < UserRecord::kSize) {
      at_end_ = true;
      break;
    }
    ++buffered_;
    ++ordered_next_;
  }
  if (ordered_next_ == order_.size()) at_end_ = true;
  return buffered_ > 0;
}

bool UserFileReader::FillBuffer() {
  if (at_end_ || !fd_.valid()) return false;
  if (block_check_) block_check_();
  if (progress_) {
    const bool ordered = !order_.empty();
    progress_(ordered ? static_cast<std::int64_t>(ordered_next_)
                      : next_offset_ / static_cast<std::int64_t>(UserRecord::kSize),
              ordered ? static_cast<std::int64_t>(order_.size()) : RecordCount());
  }
  if (!order_.empty()) return FillBufferInOrder();
  taken_ = 0;
  // The records are read straight into their bytes: a record is nothing but its 414 bytes.
  auto* const bytes = reinterpret_cast<char*>(buffer_.get());
  const std::size_t room = kRecordsPerRead * UserRecord::kSize;
  std::size_t got_bytes = 0;
  while (got_bytes < room) {
    const ssize_t got = ::pread(fd_.get(), bytes + got_bytes, room - got_bytes,
                                static_cast<off_t>(next_offset_) + static_cast<off_t>(got_bytes));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      Fail(ReadFailureMessage(error), error);
    }
    if (got == 0) {
      at_end_ = true;
      break;
    }
    got_bytes += static_cast<std::size_t>(got);
  }
  buffered_ = got_bytes / UserRecord::kSize;
  next_offset_ += static_cast<std::int64_t>(buffered_ * UserRecord::kSize);
  return buffered_ > 0;
}

void UserFileReader::Close() {
  fd_.Reset();
  buffered_ = taken_ = 0;
}

}  // namespace rollbook
