/*
 * Checks the sample members at three levels: as bytes that depend on the index alone, as fields
 * that look typed in by hand, and as a file on disk. The member tests read the fields back through
 * UserRecord, so they see the text after it was cut or blank-filled to its width. The file tests
 * write into a temporary folder and compare sizes or read the records back with UserFileReader.
 * Several checks need particular entries in the generator's tables, so a change there can fail
 * them.
 */
#include "tools/sample_users.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "test_support/temp_folder.h"
#include "userfile/user_file_reader.h"

namespace rollbook {
namespace {

constexpr int kSampleCount = 60;

// all_of is true for an empty text, hence the separate check. The character is taken as unsigned
// because isdigit is undefined for negative values.
bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The text of a field without its blank fill.
std::string_view Trimmed(std::string_view field) {
  // Only blanks at the end go, so "Elm Street" keeps its inner one. A field of nothing but blanks
  // gives an empty view.
  const auto end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : field.substr(0, end + 1);
}

class SampleFileTest : public ::testing::Test {
 protected:
  // Has to be declared before directory_, which is bound to its path when the fixture is built.
  rollbook::test_support::TempFolder temp_;
  const std::filesystem::path& directory_ = temp_.path();
};

TEST(SampleMemberTest, SameIndexGivesSameBytesAndMembersDiffer) {
  EXPECT_EQ(SampleMember(7).Bytes(), SampleMember(7).Bytes());
  EXPECT_EQ(SampleUserFile(kSampleCount), SampleUserFile(kSampleCount));
  // A longer file starts with the shorter one: members do not depend on the file size.
  EXPECT_EQ(SampleUserFile(100).substr(0, 10 * UserRecord::kSize), SampleUserFile(10));

  // The set drops duplicates, so a size of 60 means that no two members have the same bytes.
  std::set<std::string> distinct;
  for (int index = 0; index < kSampleCount; ++index) distinct.insert(SampleMember(index).Bytes());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kSampleCount));
}

TEST(SampleMemberTest, FieldsLookLikeTypedEntries) {
  for (int index = 0; index < kSampleCount; ++index) {
    SCOPED_TRACE("member " + std::to_string(index));
    const UserRecord record = SampleMember(index).record();
    for (auto field : {record.FirstName(), record.LastName(), record.PhoneNumber(),
                       record.StreetAddress(), record.City(), record.State(), record.ZipCode()}) {
      EXPECT_EQ(field.find('\0'), std::string_view::npos) << "text fields are blank-filled";
      EXPECT_FALSE(Trimmed(field).empty());
      EXPECT_NE(field.front(), ' ');
    }
    const auto phone = Trimmed(record.PhoneNumber());
    // Stops the test here on a short number, because the subtraction below would wrap around.
    ASSERT_GE(phone.size(), 8u);
    // Counting from the end fits all three styles: the last eight characters of "(717) 555-0142"
    // are "555-0142", of which the first six are fixed and the last two are digits.
    EXPECT_EQ(phone.substr(phone.size() - 8, 6), "555-01") << phone;
    EXPECT_TRUE(IsDigits(phone.substr(phone.size() - 2))) << phone;

    const auto zip = Trimmed(record.ZipCode());
    EXPECT_TRUE(IsDigits(zip.substr(0, 5))) << zip;
    // Anything but five characters must be the long form, such as "19064-1234": ten characters, a
    // dash at position 5 and digits from position 6 on.
    if (zip.size() != 5) {
      EXPECT_EQ(zip.size(), 10u) << zip;
      EXPECT_EQ(zip[5], '-') << zip;
      EXPECT_TRUE(IsDigits(zip.substr(6))) << zip;
    }
  }
}

// Each flag is set once some member shows the value and is never cleared; the checks come after
// the loop, since no single member has to hold them all.
TEST(SampleMemberTest, SmallFileHoldsTheAwkwardValues) {
  // std::less<> lets the sets be searched with a string_view directly, without building a string.
  std::set<std::string, std::less<>> springfield_casings, states;
  bool nine_digit_zip = false, five_digit_zip = false, full_width_name = false;
  bool zero_level = false, negative_level = false, four_digit_level = false,
       five_digit_level = false;
  bool zero_counter = false, negative_counter = false;
  for (int index = 0; index < kSampleCount; ++index) {
    const UserRecord record = SampleMember(index).record();
    const auto city = Trimmed(record.City());
    // The upper-case copy serves only to recognise the city; the set receives the spelling as
    // stored, so it counts casings.
    std::string upper(city);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "SPRINGFIELD") springfield_casings.emplace(city);
    states.emplace(Trimmed(record.State()));
    (Trimmed(record.ZipCode()).size() == 10 ? nine_digit_zip : five_digit_zip) = true;
    // A last character other than a blank means that the name fills its whole field.
    full_width_name |= record.LastName().back() != ' ';

    // Only positive levels count toward the digit flags: 12000 and 32767 have five digits, while
    // -32768 sets just the negative flag.
    const int level = record.SecurityLevel();
    zero_level |= level == 0;
    negative_level |= level < 0;
    four_digit_level |= level >= 1000 && level <= 9999;
    five_digit_level |= level >= 10000;
    // The braces need values of one type, so the narrower lost carriers counter is widened to
    // match the others.
    for (std::int32_t counter :
         {record.TimesOn(), record.Uploads(), record.Downloads(), record.MessagesRead(),
          record.MessagesLeft(), record.BulletinsRead(),
          static_cast<std::int32_t>(record.LostCarriers())}) {
      zero_counter |= counter == 0;
      negative_counter |= counter < 0;
    }
  }
  EXPECT_GE(springfield_casings.size(), 3u);
  // "Pennsylvania" does not fit the 11-byte field; it is kept as typed, cut at the width.
  for (std::string_view state : {"PA", "Pa", "pa", "Pa.", "Pennsylvani", "NY", "OH"}) {
    EXPECT_TRUE(states.contains(state)) << state;
  }
  EXPECT_TRUE(nine_digit_zip);
  EXPECT_TRUE(five_digit_zip);
  EXPECT_TRUE(full_width_name);
  EXPECT_TRUE(zero_level);
  EXPECT_TRUE(negative_level);
  EXPECT_TRUE(four_digit_level);
  EXPECT_TRUE(five_digit_level);
  EXPECT_TRUE(zero_counter);
  EXPECT_TRUE(negative_counter);
}

TEST_F(SampleFileTest, WrittenFileHoldsTheMembersInOrder) {
  struct Case {
    int count;
  };
  // Every turn writes to the same path, so kReplace is needed from the second turn on. Count 0
  // must give an empty file that still opens and reports no records.
  for (const Case& test : {Case{0}, Case{1}, Case{kSampleCount}}) {
    SCOPED_TRACE("count " + std::to_string(test.count));
    const auto path = directory_ / "USERS.DAT";
    WriteSampleUserFile(path, test.count, ExistingFile::kReplace);
    EXPECT_EQ(std::filesystem::file_size(path),
              static_cast<std::uintmax_t>(test.count) * UserRecord::kSize);

    UserFileReader reader(path);
    reader.Open();
    EXPECT_EQ(reader.RecordCount(), test.count);
    UserRecord record;
    for (int index = 0; index < test.count; ++index) {
      // A failed read ends the test, as the comparison below would otherwise look at an old
      // record.
      ASSERT_TRUE(reader.Next(record));
      EXPECT_EQ(record.bytes(), SampleMember(index).record().bytes()) << "member " << index;
    }
    // After the last member the reader must report the end, which rules out extra records.
    EXPECT_FALSE(reader.Next(record));
    reader.Close();
  }
}

TEST_F(SampleFileTest, AnExistingFileIsReplacedOnlyWhenAskedTo) {
  const auto path = directory_ / "USERS.DAT";
  // kKeep is no obstacle while the path is free. The counts 5 and 2 differ so that the size tells
  // which write took effect: five records after the refused write, two after the replacement.
  WriteSampleUserFile(path, 5, ExistingFile::kKeep);
  EXPECT_THROW(WriteSampleUserFile(path, 2, ExistingFile::kKeep), SampleFileExists);
  EXPECT_EQ(std::filesystem::file_size(path), 5 * UserRecord::kSize);
  WriteSampleUserFile(path, 2, ExistingFile::kReplace);
  EXPECT_EQ(std::filesystem::file_size(path), 2 * UserRecord::kSize);
}

TEST_F(SampleFileTest, UnwritablePathThrows) {
  // With the folder missing, the open fails in both modes for a reason other than an existing
  // file, so the general error is expected.
  for (const ExistingFile existing : {ExistingFile::kKeep, ExistingFile::kReplace}) {
    EXPECT_THROW(WriteSampleUserFile(directory_ / "no-such-folder" / "USERS.DAT", 1, existing),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace rollbook
