// The reader on large and unusual user files: sparse files beyond 2 and 4 GiB, a million
// records read in a fixed buffer, a file that shrinks or is replaced while it is read, and
// records holding every byte value.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"
#include "userfile/user_file_reader.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRecordSize = static_cast<std::int64_t>(UserRecord::kSize);

class UserFileLargeTest : public ::testing::Test {
 protected:
  fs::path File() const { return folder_ / "USERS.DAT"; }

  // A file of `length` bytes whose unwritten stretches take no disk space.
  void MakeSparse(std::int64_t length) const {
    const int fd = ::open(File().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    ::close(fd);
  }
  // Writes record `number` (counting from 1) in place.
  void WriteRecord(std::int64_t number, const RecordBuilder& record) const {
    const int fd = ::open(File().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string bytes = record.Bytes();
    ASSERT_EQ(
        ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>((number - 1) * kRecordSize)),
        static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  test_support::TempFolder temp_;
  const fs::path& folder_ = temp_.path();
};

// Record `n` of a numbered file: its number in TimesOn and in its last name.
RecordBuilder Numbered(std::int32_t n) {
  return RecordBuilder().LastName("Member " + std::to_string(n)).TimesOn(n);
}

std::string NumberedFile(std::int32_t count) {
  std::vector<RecordBuilder> records;
  for (std::int32_t n = 1; n <= count; ++n) records.push_back(Numbered(n));
  return UserFileBytes(records);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The numbers of the records a reader delivers from now on, each checked whole.
std::vector<std::int32_t> RemainingNumbers(UserFileReader& reader) {
  std::vector<std::int32_t> numbers;
  UserRecord record;
  while (reader.Next(record)) {
    EXPECT_EQ(record.LastName(), Numbered(record.TimesOn()).record().LastName())
        << "record " << numbers.size() + 1 << " is torn";
    numbers.push_back(record.TimesOn());
  }
  return numbers;
}

long PeakResidentKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(UserFileLargeTest, SparseFilesBeyondTwoAndFourGigabytes) {
  struct Case {
    std::int64_t records;
    std::int64_t tail;
  };
  // 2,070,000,007 bytes; 2,152,800,413 bytes (past 2^31); 4,554,000,007 bytes (past 2^32).
  const Case cases[] = {{5'000'000, 7}, {5'200'000, 413}, {11'000'000, 7}};
  for (const Case& c : cases) {
    const std::int64_t length = c.records * kRecordSize + c.tail;
    MakeSparse(length);
    WriteRecord(1, Numbered(1));
    WriteRecord(2, Numbered(2));
    WriteRecord(c.records, Numbered(static_cast<std::int32_t>(c.records)));
    UserFileReader reader(File());
    reader.Open();
    EXPECT_EQ(reader.Length(), length);
    EXPECT_EQ(reader.RecordCount(), c.records);
    UserRecord record;
    ASSERT_TRUE(reader.Next(record)) << length;
    EXPECT_EQ(record.TimesOn(), 1);
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.TimesOn(), 2);
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.TimesOn(), 0) << "a hole reads as zero bytes";
    reader.Close();
  }
}

// Reads every record of a file past 2 GiB, up to the last one at its end.
TEST_F(UserFileLargeTest, LastRecordOfAFilePastTwoGigabytes) {
  constexpr std::int64_t kRecords = 5'200'000;
  MakeSparse(kRecords * kRecordSize + 7);
  WriteRecord(kRecords, Numbered(static_cast<std::int32_t>(kRecords)));
  UserFileReader reader(File());
  reader.Open();
  UserRecord record;
  std::int64_t delivered = 0;
  std::int32_t last = -1;
  while (reader.Next(record)) {
    ++delivered;
    last = record.TimesOn();
  }
  EXPECT_EQ(delivered, kRecords);
  EXPECT_EQ(last, kRecords);
}

TEST_F(UserFileLargeTest, AMillionRecordsInAFixedBuffer) {
  constexpr std::int64_t kRecords = 1'000'000;
  constexpr long kMostGrowthKilobytes = 8 * 1024;
  MakeSparse(kRecords * kRecordSize);
  const std::int64_t written[] = {1, 158, 159, 500'000, kRecords};
  for (const std::int64_t n : written) WriteRecord(n, Numbered(static_cast<std::int32_t>(n)));

  const long before = PeakResidentKilobytes();
  UserFileReader reader(File());
  reader.Open();
  UserRecord record;
  std::int64_t number = 0;
  std::vector<std::int64_t> found;
  while (reader.Next(record)) {
    ++number;
    if (record.TimesOn() != 0) {
      EXPECT_EQ(record.TimesOn(), number);
      found.push_back(number);
    }
  }
  reader.Close();
  const long growth = PeakResidentKilobytes() - before;

  EXPECT_EQ(number, kRecords);
  EXPECT_EQ(found, std::vector<std::int64_t>(std::begin(written), std::end(written)));
  EXPECT_LT(growth, kMostGrowthKilobytes) << "peak memory grew by " << growth << " KiB";
}

TEST_F(UserFileLargeTest, FileShrinkingWhileItIsRead) {
  constexpr std::int32_t kRecords = 1000;
  struct Case {
    const char* name;
    std::int64_t new_length;
  };
  const Case cases[] = {
      {"to 300 records and a tail", 300 * kRecordSize + 100},
      {"to nothing", 0},
      {"inside its last record", (kRecords - 1) * kRecordSize + 1},
      {"inside the first record", 200},
  };
  for (const Case& c : cases) {
    WriteFile(File(), NumberedFile(kRecords));
    UserFileReader reader(File());
    reader.Open();
    UserRecord record;
    ASSERT_TRUE(reader.Next(record));
    ASSERT_EQ(record.TimesOn(), 1);
    fs::resize_file(File(), static_cast<std::uintmax_t>(c.new_length));

    const std::vector<std::int32_t> rest = RemainingNumbers(reader);
    reader.Close();
    // Records 2, 3, ... in order, each once, at least up to the last one left whole in the
    // file; records read before the cut may still come.
    const auto still_whole = static_cast<std::size_t>(c.new_length / kRecordSize);
    EXPECT_GE(rest.size() + 1, still_whole) << c.name;
    EXPECT_LE(rest.size() + 1, static_cast<std::size_t>(kRecords)) << c.name;
    for (std::size_t at = 0; at < rest.size(); ++at) {
      ASSERT_EQ(rest[at], static_cast<std::int32_t>(at + 2)) << c.name;
    }
  }
}

TEST_F(UserFileLargeTest, FileReplacedWhileItIsRead) {
  constexpr std::int32_t kOldRecords = 1000;
  WriteFile(File(), NumberedFile(kOldRecords));
  UserFileReader reader(File());
  reader.Open();
  UserRecord record;
  ASSERT_TRUE(reader.Next(record));

  // The board writes its new user file beside the old one and renames it over it.
  const fs::path replacement = folder_ / "USERS.NEW";
  WriteFile(replacement, UserFileBytes({RecordBuilder().LastName("Newcomer").TimesOn(-5)}));
  fs::rename(replacement, File());

  const std::vector<std::int32_t> rest = RemainingNumbers(reader);
  reader.Close();
  ASSERT_EQ(rest.size(), static_cast<std::size_t>(kOldRecords - 1)) << "the old file to its end";
  for (std::size_t at = 0; at < rest.size(); ++at) {
    ASSERT_EQ(rest[at], static_cast<std::int32_t>(at + 2));
  }

  UserFileReader next_run(File());
  next_run.Open();
  EXPECT_EQ(next_run.RecordCount(), 1) << "the next run reads the new file";
  ASSERT_TRUE(next_run.Next(record));
  EXPECT_EQ(record.TimesOn(), -5);
}

TEST_F(UserFileLargeTest, EveryByteValueDeliveredUnchanged) {
  // Each record holds all 256 byte values, shifted from one record to the next, so that every
  // text field sees every value in some record.
  constexpr int kRecords = 16;
  std::string bytes;
  for (int r = 0; r < kRecords; ++r) {
    for (std::size_t at = 0; at < UserRecord::kSize; ++at) {
      bytes += static_cast<char>((at + static_cast<std::size_t>(r) * 17) % 256);
    }
  }
  WriteFile(File(), bytes);
  const UserRecord::Field text_fields[] = {UserRecord::kFirstName,   UserRecord::kLastName,
                                           UserRecord::kPhoneNumber, UserRecord::kStreetAddress,
                                           UserRecord::kCity,        UserRecord::kState,
                                           UserRecord::kZipCode};
  UserFileReader reader(File());
  reader.Open();
  UserRecord record;
  for (int r = 0; r < kRecords; ++r) {
    ASSERT_TRUE(reader.Next(record)) << r;
    const std::string expected =
        bytes.substr(static_cast<std::size_t>(r) * UserRecord::kSize, UserRecord::kSize);
    for (const UserRecord::Field& field : text_fields) {
      EXPECT_EQ(record.Text(field), expected.substr(field.offset, field.width))
          << "record " << r + 1 << " field at " << field.offset;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.bytes().data()), UserRecord::kSize),
              expected);
  }
  EXPECT_FALSE(reader.Next(record));
}

}  // namespace
}  // namespace rollbook
