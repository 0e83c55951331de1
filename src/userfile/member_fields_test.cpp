/*
 * Checks the field table against the record's layout, then reads counters back from a built record
 * at their extreme values.
 */
#include "userfile/member_fields.h"

#include <gtest/gtest.h>

#include "userfile/record_builder.h"

namespace rollbook {
namespace {

TEST(MemberFieldsTest, TheFieldsLieInRecordOrderWithoutOverlapAndNumbersAreCounters) {
  std::size_t end = 0;
  for (const MemberField& field : MemberFields()) {
    SCOPED_TRACE(field.name);
    // Equality means the field starts right behind the one before; a gap passes too, an overlap
    // fails.
    EXPECT_GE(field.field.offset, end);
    end = field.field.offset + field.field.width;
    if (field.kind == MemberField::Kind::kNumber) {
      EXPECT_TRUE(field.field.width == 2 || field.field.width == 4);
    }
  }
  EXPECT_LE(end, UserRecord::kSize);
  EXPECT_EQ(MemberFields().size(), 15u);
}

TEST(MemberFieldsTest, ANumberIsReadAtItsWidthWithItsSign) {
  // The lowest value is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
  const UserRecord record = RecordBuilder()
                                .SecurityLevel(-32768)
                                .TimesOn(-2147483647 - 1)
                                .Uploads(2147483647)
                                .LostCarriers(-1)
                                .record();
  EXPECT_EQ(kSecurityLevelField.Number(record), -32768);
  EXPECT_EQ(kTimesOnField.Number(record), -2147483647 - 1);
  EXPECT_EQ(kUploadsField.Number(record), 2147483647);
  EXPECT_EQ(kLostCarriersField.Number(record), -1) << "two bytes, not the four from 394";
}

}  // namespace
}  // namespace rollbook
