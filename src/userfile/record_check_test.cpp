/*
 * Checks the record and tail checks on records built in memory, comparing whole lists of texts, so
 * a missing, extra or misplaced problem fails.
 */
#include "userfile/record_check.h"

#include <gtest/gtest.h>

#include "userfile/record_builder.h"

namespace rollbook {
namespace {

// Returned by value, so each case changes its own copy of a record that has no problems.
RecordBuilder Member() {
  RecordBuilder record;
  record.FirstName("Anna").LastName("Lee").City("Kent").ZipCode("19104").TimesOn(3);
  return record;
}

TEST(RecordCheckTest, ControlBytesBeforeTheFillAndCountsBelowZeroCannotBeRight) {
  struct Case {
    const char* what;
    RecordBuilder record;
    std::vector<std::string> problems;
  };
  // Expected texts double the backslash because the escape is printed as characters. Byte 94 is
  // escaped but is no problem by itself; the line end after it is what gets the city reported.
  const Case cases[] = {
      {"a member as typed", Member(), {}},
      {"a record of zero bytes", RecordBuilder(), {}},
      {"a field filled with zero bytes", Member().Text(UserRecord::kCity, "Kent", '\0'), {}},
      {"an escape sequence in a name",
       Member().FirstName("A\x1b]0;x\x07"),
       {"First Name holds control bytes: A\\x1b]0;x\\x07"}},
      {"a zero byte inside a value",
       Member().LastName(std::string("Le\0e", 4)),
       {"Last Name holds control bytes: Le\\x00e"}},
      {"a line end in the city, code page bytes shown escaped",
       Member().City("K\x94ln\r\n"),
       {"City holds control bytes: K\\x94ln\\x0d\\x0a"}},
      {"counts below 0, a level below 0 allowed",
       Member().TimesOn(-4).LostCarriers(-1).SecurityLevel(-5),
       {"Times On is -4, below 0", "Lost Carriers is -1, below 0"}},
      {"both, in record order",
       Member().Uploads(-2147483647 - 1).ZipCode("1910\x7f"),
       {"Uploads is -2147483648, below 0", "Zip Code holds control bytes: 1910\\x7f"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordProblems(c.record.record()), c.problems) << c.what;
  }
}

TEST(RecordCheckTest, ATailShorterThanARecordIsSaid) {
  // One record is 414 bytes, so 3 * kRecord + 100 is 1342 and leaves 100.
  constexpr std::int64_t kRecord = UserRecord::kSize;
  EXPECT_EQ(PartialRecordText(0), std::nullopt);
  EXPECT_EQ(PartialRecordText(3 * kRecord), std::nullopt);
  EXPECT_EQ(PartialRecordText(3 * kRecord + 100),
            "100 bytes after the last whole record are not a member");
  EXPECT_EQ(PartialRecordText(kRecord + 1), "1 byte after the last whole record is not a member");
  // One byte short of a record: the whole file is tail.
  EXPECT_EQ(PartialRecordText(413), "413 bytes after the last whole record are not a member");
  // 60 records take 24,840 bytes, which leaves 1.
  EXPECT_EQ(PartialRecordBytes(24'841), 24'841 - 60 * kRecord);
}

}  // namespace
}  // namespace rollbook
