/*
 * Runs the reader against real files in a temporary folder and compares what it delivers with the
 * bytes that were put there. A test writes a file, or prepares a path that is missing, linked,
 * barred or no regular file, then opens a reader on it and checks the records or the Failure
 * thrown. Record n carries a last name built from n, so a lost, repeated or misplaced record shows
 * up as a wrong name.
 */
#include "userfile/user_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so no file or changed mode passes from one
// test to the next.
class UserFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return folder_ / "USERS.DAT"; }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a reader opens it. An existing file is replaced, which lets one test write case after
  // case.
  void Write(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The records Next delivers, by last name.
  std::vector<std::string> LastNames() const {
    UserFileReader reader(File());
    reader.Open();
    std::vector<std::string> names;
    // One record is filled again and again. LastName gives a view into it, so each name is copied
    // to a string before the next call overwrites it.
    UserRecord record;
    while (reader.Next(record)) names.emplace_back(record.LastName());
    reader.Close();
    return names;
  }

  // Must stay ahead of folder_, which takes its reference from this member: members are
  // initialised in the order of their declaration.
  test_support::TempFolder temp_;
  const fs::path& folder_ = temp_.path();
};

// Pads to the 16 bytes of the last-name field, because LastName returns the full width. Named(12)
// is "Name12" and ten blanks. The unpadded name must not pass 16 characters, or the subtraction
// would wrap.
std::string Named(int n) {
  std::string name = "Name" + std::to_string(n);
  return name + std::string(16 - name.size(), ' ');
}

std::string Records(int count) {
  std::vector<RecordBuilder> records;
  // Counted from 1, as the reader numbers records, so a loop over names indexed from 0 compares
  // with Named(n + 1).
  for (int n = 1; n <= count; ++n) records.push_back(RecordBuilder().LastName(Named(n)));
  return UserFileBytes(records);
}

TEST_F(UserFileTest, LengthsAndWholeRecords) {
  struct Case {
    std::size_t length;
    std::int64_t records;
  };
  // The cases are an empty file, less than one record, exactly one, three with a tail of 100
  // bytes, and a full block of 1000 records with a tail one byte short of a record. In the last,
  // the first fill takes 414000 bytes and the second gets 413, which make 413 / 414 = 0 records
  // and end the pass.
  const Case cases[] = {{0, 0}, {300, 0}, {414, 1}, {3 * 414 + 100, 3}, {1000 * 414 + 413, 1000}};
  for (const Case& c : cases) {
    const int whole = static_cast<int>(c.length / 414);
    std::string bytes = Records(whole);
    // Fills up to the exact length with bytes that belong to no whole record: for 1342 bytes, 1342
    // - 3 * 414 = 100 of them.
    bytes.append(c.length - bytes.size(), 'T');
    Write(bytes);
    UserFileReader reader(File());
    reader.Open();
    EXPECT_EQ(reader.Length(), static_cast<std::int64_t>(c.length));
    EXPECT_EQ(reader.RecordCount(), c.records);
    reader.Close();
    const auto names = LastNames();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(c.records)) << c.length;
    for (int n = 0; n < whole; ++n) EXPECT_EQ(names[static_cast<std::size_t>(n)], Named(n + 1));
    EXPECT_EQ(Read(), bytes) << "the file never changes";
  }
}

TEST_F(UserFileTest, NextLeavesTheRecordAsItWasAtTheEnd) {
  Write(Records(1));
  UserFileReader reader(File());
  reader.Open();
  UserRecord record;
  ASSERT_TRUE(reader.Next(record));
  // The buffer is used up and the next fill finds nothing, so Next returns before it assigns. The
  // name of the first record must still be there.
  EXPECT_FALSE(reader.Next(record));
  EXPECT_EQ(record.LastName(), Named(1));
}

TEST_F(UserFileTest, InPlaceRecordsAcrossBufferFills) {
  // More records than one read takes, and a tail that is no record.
  const std::string bytes = Records(2500) + std::string(50, 'T');
  Write(bytes);
  UserFileReader reader(File());
  reader.Open();
  // The 2500 records arrive in fills of 1000, 1000 and 500. The last fill also reads the 50 tail
  // bytes, which the division by 414 drops.
  int count = 0;
  while (const UserRecord* record = reader.NextInPlace()) {
    ++count;
    ASSERT_EQ(record->LastName(), Named(count));
  }
  EXPECT_EQ(count, 2500);
  // Asking again after the end stays at the end: at_end_ stops FillBuffer before it reads.
  EXPECT_EQ(reader.NextInPlace(), nullptr);
}

TEST_F(UserFileTest, FieldsAtTheirOffsetsSignedLittleEndian) {
  RecordBuilder builder;
  // The length 5 keeps the two zero bytes, which a plain literal would cut off at the first. They
  // must come back as part of the text.
  builder.FirstName(std::string("Ann\0\0", 5)).LastName("Lee").SecurityLevel(-32768);
  builder.TimesOn(-1).Uploads(0x01020304).Downloads(-2).MessagesRead(7).MessagesLeft(-7);
  builder.BulletinsRead(2147483647).LostCarriers(-3).City("Springfield").State("PA");
  builder.ZipCode("12345-6789").PhoneNumber("555-0100").StreetAddress("1 Main St");
  std::string bytes = builder.Bytes();
  // -32768 is 0x8000, so with the low byte first 0x00 lies at offset 102 and 0x80 at 103.
  EXPECT_EQ(static_cast<unsigned char>(bytes[102]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(bytes[103]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(bytes[133]), 0x04) << "low byte first at an odd offset";
  Write(bytes);
  UserFileReader reader(File());
  reader.Open();
  UserRecord record;
  ASSERT_TRUE(reader.Next(record));
  // The five bytes given and eleven blanks make up the field's 16; the expectations for the other
  // text fields are padded to their widths likewise.
  EXPECT_EQ(record.FirstName(), std::string("Ann\0\0", 5) + std::string(11, ' '));
  EXPECT_EQ(record.LastName(), "Lee" + std::string(13, ' '));
  EXPECT_EQ(record.SecurityLevel(), -32768);
  EXPECT_EQ(record.TimesOn(), -1);
  EXPECT_EQ(record.Uploads(), 0x01020304);
  EXPECT_EQ(record.Downloads(), -2);
  EXPECT_EQ(record.MessagesRead(), 7);
  EXPECT_EQ(record.MessagesLeft(), -7);
  EXPECT_EQ(record.BulletinsRead(), 2147483647);
  EXPECT_EQ(record.LostCarriers(), -3);
  EXPECT_EQ(record.City(), "Springfield" + std::string(15, ' '));
  EXPECT_EQ(record.State(), "PA" + std::string(9, ' '));
  EXPECT_EQ(record.ZipCode(), "12345-6789 ");
  EXPECT_EQ(record.PhoneNumber(), "555-0100" + std::string(8, ' '));
  EXPECT_EQ(record.StreetAddress(), "1 Main St" + std::string(17, ' '));
}

TEST_F(UserFileTest, MissingFileIsCreatedEmpty) {
  UserFileReader reader(File());
  reader.Open();
  EXPECT_EQ(reader.Length(), 0);
  UserRecord record;
  EXPECT_FALSE(reader.Next(record));
  reader.Close();
  EXPECT_TRUE(fs::is_regular_file(File()));
  EXPECT_EQ(fs::file_size(File()), 0u);
}

TEST_F(UserFileTest, DanglingLinkIsNotFollowed) {
  // The first open fails with ENOENT, since the link's target is missing. The exclusive create
  // then meets the link itself and fails with EEXIST, and the second open gives ENOENT again,
  // which Open reports with the message expected here.
  fs::create_symlink(folder_ / "elsewhere.dat", File());
  UserFileReader reader(File());
  try {
    reader.Open();
    FAIL() << "a dangling link opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "Path/File access error");
  }
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere.dat")) << "nothing created elsewhere";
}

TEST_F(UserFileTest, OpenFailuresGiveTheirStopMessages) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;
    const char* message;
    const char* reason;
  };
  // The directory opens for reading and is refused by the file type check, with EISDIR as its
  // reason. The missing folder fails at the create step. The pipe is refused with error 0, so its
  // reason is empty.
  const Case cases[] = {
      {"a directory",
       [](const fs::path& folder) {
         fs::create_directory(folder / "USERS.DAT");
         return folder / "USERS.DAT";
       },
       "Path/File access error", "Is a directory"},
      {"a folder that does not exist",
       [](const fs::path& folder) { return folder / "gone" / "USERS.DAT"; }, "Path not found",
       "No such file or directory"},
      // Opened without waiting for a writer, then refused as no regular file.
      {"a named pipe",
       [](const fs::path& folder) {
         EXPECT_EQ(::mkfifo((folder / "PIPE.DAT").c_str(), 0600), 0);
         return folder / "PIPE.DAT";
       },
       "Path/File access error", ""},
  };
  for (const Case& c : cases) {
    const fs::path path = c.prepare(folder_);
    UserFileReader reader(path);
    try {
      reader.Open();
      ADD_FAILURE() << c.name;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.message) << c.name;
      // With no set_name call, the subject of the failure is the path itself.
      EXPECT_EQ(failure.subject(), path.string()) << c.name;
      EXPECT_EQ(failure.reason(), c.reason) << c.name;
    }
  }
}

TEST_F(UserFileTest, AReaderThatRefusesAMissingFileCreatesNothing) {
  UserFileReader reader(File(), UserFileReader::Missing::kFail);
  try {
    reader.Open();
    ADD_FAILURE() << "a missing file opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.StandardErrorText(),
              "rollbook: " + File().string() + ": No such file or directory\n");
  }
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(UserFileTest, UnreadableOrUncreatableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and creates files whatever their mode";
  Write(Records(1));
  // The open fails with EACCES rather than ENOENT, so the reader does not try to create the file.
  fs::permissions(File(), fs::perms::none);
  UserFileReader unreadable(File());
  EXPECT_THROW(unreadable.Open(), Failure);
  fs::remove(File());
  // The folder can still be searched but not written: the lookup reports a missing file and it is
  // the create that is denied.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  UserFileReader uncreatable(File());
  try {
    uncreatable.Open();
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "Permission denied");
  }
}

TEST_F(UserFileTest, ReadOnlyFileOpens) {
  Write(Records(2));
  // Reading needs no write permission, because an existing file is opened with O_RDONLY alone.
  fs::permissions(File(), fs::perms::owner_read);
  EXPECT_EQ(LastNames().size(), 2u);
}

}  // namespace
}  // namespace rollbook
