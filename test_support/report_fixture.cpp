/*
 * Builds the user file that the report tests read, together with the clock, header and key presses
 * they expect. MakeFixture fills the members, Member::Record turns one into a record, and
 * Fixture::FileBytes joins the records into the bytes of the file. Expected lines are made from
 * the same Member values, so a changed value here changes both the file and what the tests expect
 * of it.
 */
#include "test_support/report_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace rollbook::test_support {

std::string Field(std::string_view text, std::size_t width, char fill) {
  // Text that is too long is cut first, then short text is filled up: "PA" at width 11 becomes
  // "PA" and nine fill characters.
  std::string field(text.substr(0, width));
  field.resize(width, fill);
  return field;
}

RecordBuilder Member::Record() const {
  RecordBuilder record;
  record.LastName(last).FirstName(first).PhoneNumber(phone).City(city).State(state).ZipCode(zip);
  record.SecurityLevel(level).LostCarriers(lost_carriers).TimesOn(times_on).Uploads(uploads);
  record.Downloads(downloads).MessagesRead(messages_read).MessagesLeft(messages_left);
  record.BulletinsRead(bulletins);
  return record;
}

Fixture MakeFixture() {
  Fixture f;
  // The six texts follow the order of Member's fields. A number not set below stays 0, as null's
  // level and evans's times_on do. Adams, bart and null spell one city and one state in three ways
  // (PA, Pa, pa), so a match that minds upper and lower case would find just one of them.
  f.adams = Member{Field("Adams", 16),       Field("Alice", 16), Field("215-555-0101", 16),
                   Field("Springfield", 26), Field("PA", 11),    Field("19104", 11)};
  f.adams.level = 10;
  f.adams.lost_carriers = 2;
  f.adams.times_on = 25;
  f.adams.uploads = 1;
  f.adams.downloads = 12;
  f.adams.messages_read = 12;
  f.adams.messages_left = 4;
  f.adams.bulletins = 3;

  // Both names fill their 16 bytes exactly and need no Field; on paper no blank separates them
  // unless the report adds one.
  f.bart = Member{"Bartholomew-Kent",       "Maximilianus Jon", Field("217-555-0199", 16),
                  Field("SPRINGFIELD", 26), Field("Pa", 11),    Field("62704-1234", 11)};
  f.bart.level = 1500;
  f.bart.times_on = 123456789;
  f.bart.uploads = 65536;  // 0 if it were cut to 16 bits
  f.bart.downloads = std::numeric_limits<std::int32_t>::max();
  f.bart.messages_read = 3;
  f.bart.bulletins = 999999999;

  // "Null" is followed by twelve zero bytes and the first name is zero bytes throughout, unlike
  // the blanks that fill the other fields.
  f.null = Member{Field("Null", 16, '\0'),  Field("", 16, '\0'), Field("", 16),
                  Field("springfield", 26), Field("pa", 11),     Field("AB1C2", 11)};
  f.null.lost_carriers = -3;
  f.null.times_on = -1;
  f.null.uploads = -7;
  f.null.downloads = -20;
  f.null.messages_read = -5;
  f.null.messages_left = 2;

  f.cho = Member{Field("Cho", 16),          Field("Dana", 16), Field("610-555-0142", 16),
                 Field("Philadelphia", 26), Field("Pa.", 11),  Field("19104-0001", 11)};
  f.cho.level = 20000;
  f.cho.lost_carriers = 12;
  f.cho.times_on = 7;
  f.cho.uploads = 40;
  // The lowest 32-bit value has no positive counterpart, so code that prints a number by changing
  // its sign first would overflow here.
  f.cho.downloads = std::numeric_limits<std::int32_t>::min();
  f.cho.messages_read = 100;
  f.cho.messages_left = 50;
  f.cho.bulletins = 10;

  // The state field is 11 wide: "Pennsylvania" is stored cut to "Pennsylvani".
  f.evans = Member{Field("Evans", 16),      Field("Eve", 16),          Field("412-555-0177", 16),
                   Field("Pittsburgh", 26), Field("Pennsylvania", 11), Field("15213", 11)};
  f.evans.level = -1200;
  f.evans.lost_carriers = 1;
  f.evans.uploads = 3;
  f.evans.downloads = -10;
  f.evans.messages_read = 10;
  f.evans.messages_left = -2;
  f.evans.bulletins = 1;

  f.blank = Member{Field("", 16), Field("", 16), Field("", 16),
                   Field("", 26), Field("", 11), Field("", 11)};
  // The highest level a 16-bit field can hold, on a record without any text.
  f.blank.level = 32767;

  // Would be listed by every report, if the reader delivered a partial record.
  f.ghost = Member{Field("Ghost", 16),       Field("Gus", 16), Field("555-0000", 16),
                   Field("Springfield", 26), Field("PA", 11),  Field("19104", 11)};
  f.ghost.level = 10;
  f.ghost.lost_carriers = 99;
  f.ghost.times_on = 99;
  f.ghost.uploads = 99;
  f.ghost.downloads = 99;
  f.ghost.messages_read = 99;
  f.ghost.messages_left = 99;
  f.ghost.bulletins = 99;
  return f;
}

std::string Fixture::FileBytes() const {
  std::vector<RecordBuilder> records;
  // The records stand in the file in the order of Whole(). The ghost is not part of that list, so
  // a test that loops over it does not expect the ghost on paper.
  for (const Member& member : Whole()) records.push_back(member.Record());
  return UserFileBytes(records) + ghost.Record().Bytes().substr(0, 200);
}

void SetReportClock(FakeClock& clock) { clock.SetLocal(LocalTime{2026, 12, 22, 17, 5, 9, 50}); }

std::string ExpectedHeader(std::string_view title, std::string_view legend) {
  std::string header;
  header += "Ardolin RollbookManager Copyright (C) 2026 Ardolin.\r\n";
  header += "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n";
  header += std::string(title) + "\r\n";
  header += std::string(legend) + "\r\n";
  // Written out by hand and not taken from the clock, so it must be changed together with
  // SetReportClock.
  header += "Report Date 12-22-2026 at 17:05:10\r\n";
  header += "\r\n";
  return header;
}

void AnswerReport(ScriptedKeys& keys, const std::vector<std::string_view>& answers, bool runs) {
  for (const std::string_view answer : answers) keys.Answer(answer);
  if (runs) keys.Type("k");
}

std::string Diff(std::string_view expected, std::string_view actual) {
  std::ostringstream out;
  out << "expected:\n" << Escaped(expected) << "\nactual:\n" << Escaped(actual) << "\n";
  return out.str();
}

}  // namespace rollbook::test_support
