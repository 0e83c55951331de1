#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/fake_console.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook::test_support {

// The line a command says on standard error about the user file `name` of `size` bytes when it
// ends in a partial record; empty for a whole one.
inline std::string PartialRecordLine(std::string_view name, std::uintmax_t size) {
  const std::uintmax_t tail = size % UserRecord::kSize;
  if (tail == 0) return "";
  return "rollbook: " + std::string(name) + ": " + std::to_string(tail) +
         (tail == 1 ? " byte after the last whole record is not a member\n"
                    : " bytes after the last whole record are not a member\n");
}

// One member of the test user file. The text fields hold the exact bytes of the record, at
// their full width, so that an expected printer line is the plain concatenation of them.
struct Member {
  std::string last;   // 16
  std::string first;  // 16
  std::string phone;  // 16
  std::string city;   // 26
  std::string state;  // 11
  std::string zip;    // 11
  std::int16_t level = 0;
  std::int16_t lost_carriers = 0;
  std::int32_t times_on = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t messages_read = 0;
  std::int32_t messages_left = 0;
  std::int32_t bulletins = 0;

  RecordBuilder Record() const;
};

// `text` filled up to `width` with `fill`.
std::string Field(std::string_view text, std::size_t width, char fill = ' ');

// The members of the test file, one per edge that the reports must get right.
struct Fixture {
  Member adams;  // plain member in Springfield, PA
  Member bart;   // 16-character names, SPRINGFIELD, a four-digit level, nine-digit counters
  Member null;   // zero bytes in both names, springfield, negative counters, level 0
  Member cho;    // a five-digit level, Pa., a hyphenated nine-digit zip
  Member evans;  // a negative four-digit level, Pennsylvania
  Member blank;  // every text field blank
  Member ghost;  // only a part of its record is in the file

  std::vector<Member> Whole() const { return {adams, bart, null, cho, evans, blank}; }
  // The six whole records and the first 200 bytes of a seventh.
  std::string FileBytes() const;
};
Fixture MakeFixture();

// The date and time every report test prints: 12-22-2026 at 17:05:10 (09.50 rounds up).
void SetReportClock(FakeClock& clock);

// The six header lines expected on paper, with the date of SetReportClock.
std::string ExpectedHeader(std::string_view title, std::string_view legend);

// Scripts the answers of a report's prompts (each ended with Enter), then one key for the
// key wait when `runs` is set.
void AnswerReport(ScriptedKeys& keys, const std::vector<std::string_view>& answers,
                  bool runs = true);

// A readable comparison of printer bytes.
std::string Diff(std::string_view expected, std::string_view actual);

}  // namespace rollbook::test_support
