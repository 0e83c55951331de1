/*
 * Runs the label printing against a temporary user file and an in-memory printer, and compares the
 * exact bytes. LabelRun does the common work: it writes the records, queues the answers, calls
 * SecurityLabels and collects what the printer, the spacing and the screen hold afterwards.
 * LabelOf builds the expected labels from its own widths instead of the layout table, so a wrong
 * width in that table shows up as a difference.
 */
#include "labels/label_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/fake_console.h"
#include "test_support/label_fixture.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::EmptyPrinterLines;
using test_support::Escaped;
using test_support::MemoryPrinterOpener;
using test_support::PrinterBytes;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::TempUserFile;
using test_support::TestConsole;
using test_support::UnderHeader;

// A member whose fields are filled with blanks, as the board stores them.
RecordBuilder Member(std::string_view first, std::string_view last, std::int16_t level) {
  RecordBuilder record;
  // City and zip code are longer than their pieces, so every label made from this member also
  // shows the cuts to "Millbrook Fall" and "97999".
  record.FirstName(first)
      .LastName(last)
      .StreetAddress(std::string(first) + " Street 12")
      .City("Millbrook Falls Township")
      .State("Oregon")
      .ZipCode("97999-1234")
      .SecurityLevel(level);
  return record;
}

// A field's bytes padded with blanks to its width, then cut to `length`.
std::string Piece(std::string_view text, std::size_t width, std::size_t length) {
  // "Level MinusFive" has 15 characters: padded to 16 and cut to 14, it loses its last letter.
  std::string field(text);
  field.resize(width, ' ');
  return field.substr(0, length);
}

// The printed label of a Member(first, last, ...): the pieces cut from the blank-filled
// fields and joined by one blank.
std::string LabelOf(std::string_view first, std::string_view last) {
  // The three blanks after "Oregon" are two that fill the state up to 8 characters and the one
  // that joins it to the zip code.
  return PrinterBytes(Piece(first, 16, 14) + " " + Piece(last, 16, 14)) +
         PrinterBytes(Piece(std::string(first) + " Street 12", 26, 26)) +
         PrinterBytes("Millbrook Fall Oregon   97999");
}

// Members at the levels the range cases need, in file order.
std::vector<RecordBuilder> Members() {
  // Cora at 15 stands after Bert at 20, so labels sorted by level would differ from file order.
  // Levels -6, 9 and 21 lie just outside the ranges asked for below.
  return {Member("Ann", "Level Ten", 10),       Member("Bert", "Level Twenty", 20),
          Member("Cora", "Level Fifteen", 15),  Member("Dirk", "Level Zero", 0),
          Member("Eve", "Level MinusFive", -5), Member("Finn", "Level Five", 5),
          Member("Gail", "Level Thirty", 30),   Member("Hugo", "Level MinusSix", -6),
          Member("Ivy", "Level TwentyOne", 21), Member("Jon", "Level Nine", 9)};
}

// The results are held by value because the file and the console end with LabelRun.
struct RunResult {
  std::string printed;
  std::int16_t spacing;
  int runs_ended;
  std::vector<MemoryPrinterOpener::RunName> run_names;
  std::string screen;
};

RunResult LabelRun(const std::vector<RecordBuilder>& records, std::vector<std::string> answers,
                   std::int16_t spacing) {
  TempUserFile file(UserFileBytes(records));
  TestConsole t;
  // All answers are queued before the call, which takes them one by one at its prompts and returns
  // only when the run is over.
  for (const std::string& answer : answers) t.keys.Answer(answer);
  // SecurityLabels may write the default into this object, so it is read again after the call to
  // show what the run left behind.
  LabelSpacing kept{spacing};
  SecurityLabels(t.console, file.path(), kept);
  return {t.printer.bytes(), kept.lines, t.printer.runs_ended(), t.printer.run_names(),
          t.console.screen().Render()};
}

TEST(SecurityLabelsTest, PrintsMembersWithinTheRangeInFileOrder) {
  const std::string gap = EmptyPrinterLines(3);
  struct Case {
    const char* minimum;
    const char* maximum;
    std::string expected;
  };
  // Both ends belong to the range: 10 to 20 takes Ann at 10 and Bert at 20 but leaves out Jon at 9
  // and Ivy at 21. A minimum above the maximum selects nobody and is not turned around.
  const Case cases[] = {
      {"10", "10", LabelOf("Ann", "Level Ten") + gap},
      {"10", "20",
       LabelOf("Ann", "Level Ten") + gap + LabelOf("Bert", "Level Twenty") + gap +
           LabelOf("Cora", "Level Fifteen") + gap},
      {"20", "10", ""},
      {"-5", "5",
       LabelOf("Dirk", "Level Zero") + gap + LabelOf("Eve", "Level MinusFive") + gap +
           LabelOf("Finn", "Level Five") + gap},
      {"40", "50", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + " to " + c.maximum);
    const RunResult run = LabelRun(Members(), {c.minimum, c.maximum}, 3);
    EXPECT_EQ(Escaped(run.printed), Escaped(c.expected));
    // The message and the pause come also when nobody was in the range.
    EXPECT_NE(run.screen.find("Preparing to print ..... wait for delay!"), std::string::npos);
    // The run is ended on the printer; a printer never opened has no run to end.
    EXPECT_EQ(run.runs_ended, c.expected.empty() ? 0 : 1);
    const std::vector<MemoryPrinterOpener::RunName> names{{"SecurityLabels", 0}};
    EXPECT_EQ(run.run_names,
              c.expected.empty() ? std::vector<MemoryPrinterOpener::RunName>{} : names);
  }
}

TEST(SecurityLabelsTest, ZeroAtEitherPromptAbortsBeforeAnything) {
  struct Case {
    std::vector<std::string> answers;
    bool maximum_asked;
  };
  // Enter alone counts as 0 and aborts as well. Only the last case gets as far as the second
  // prompt.
  const Case cases[] = {{{"0"}, false}, {{""}, false}, {{"10", "0"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.size());
    // Starting from a spacing of 0 shows the order of steps: a default set before the abort would
    // come back as 3.
    const RunResult run = LabelRun(Members(), c.answers, 0);
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.runs_ended, 0);
    EXPECT_EQ(run.spacing, 0) << "an aborted run leaves the spacing alone";
    EXPECT_EQ(run.screen.find("Preparing"), std::string::npos);
    EXPECT_EQ(run.screen.find("Maximum Security Level") != std::string::npos, c.maximum_asked);
  }
}

TEST(SecurityLabelsTest, SpacingDecidesTheEmptyLinesAfterEveryLabel) {
  // The row {0, 3, 3} starts unset, ends with 3 in the caller's object and prints 3 empty lines;
  // {-1, -1, 0} keeps its value and prints none.
  struct Case {
    std::int16_t spacing_before;
    std::int16_t spacing_after;
    int empty_lines;
  };
  // 0: no template run yet in this program run.
  const Case cases[] = {{0, 3, 3}, {-1, -1, 0}, {6, 6, 6}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing_before);
    const RunResult run = LabelRun(Members(), {"10", "20"}, c.spacing_before);
    const std::string gap = EmptyPrinterLines(c.empty_lines);
    EXPECT_EQ(Escaped(run.printed),
              Escaped(LabelOf("Ann", "Level Ten") + gap + LabelOf("Bert", "Level Twenty") + gap +
                      LabelOf("Cora", "Level Fifteen") + gap));
    EXPECT_EQ(run.spacing, c.spacing_after);
  }
}

TEST(SecurityLabelsTest, LabelLinesAreCutFromTheFieldsAsStored) {
  // Both names fill their 16-byte fields, so the label drops "z1" and "xy". The short names come
  // next because the run reuses one label object, and letters left over from the long names would
  // show there.
  RecordBuilder long_name = Member("Maximilianusxyz1", "Vanderbiltsonsxy", 7);
  RecordBuilder short_name = Member("Ann", "Oakes", 7);
  // Fields filled with zero bytes instead of blanks keep them on the label.
  RecordBuilder zero_filled;
  zero_filled.Text(UserRecord::kFirstName, "Zed", '\0')
      .Text(UserRecord::kLastName, "Null", '\0')
      .Text(UserRecord::kStreetAddress, "1 Way", '\0')
      .Text(UserRecord::kCity, "Ash", '\0')
      .Text(UserRecord::kState, "WI", '\0')
      .Text(UserRecord::kZipCode, "5", '\0')
      .SecurityLevel(7);
  // Built from a count, since a literal turned into a string would end at its first zero byte.
  auto zeros = [](std::size_t n) { return std::string(n, '\0'); };
  auto blanks = [](std::size_t n) { return std::string(n, ' '); };

  // A spacing of -1 prints no gap, so the nine label lines follow each other directly.
  const RunResult run = LabelRun({long_name, short_name, zero_filled}, {"7", "7"}, -1);
  // The joining blanks are real blanks even between zero-filled pieces, because they belong to the
  // label object and not to the record: "Zed" and 11 zero bytes make up the 14 of the piece, then
  // comes the blank.
  const std::string expected =
      PrinterBytes("Maximilianusxy Vanderbiltsons") + PrinterBytes("Maximilianusxyz1 Street 12") +
      PrinterBytes("Millbrook Fall Oregon   97999") +
      PrinterBytes("Ann" + blanks(12) + "Oakes" + blanks(9)) +
      PrinterBytes("Ann Street 12" + blanks(13)) + PrinterBytes("Millbrook Fall Oregon   97999") +
      PrinterBytes("Zed" + zeros(11) + " Null" + zeros(10)) + PrinterBytes("1 Way" + zeros(21)) +
      PrinterBytes("Ash" + zeros(11) + " WI" + zeros(6) + " 5" + zeros(4));
  EXPECT_EQ(Escaped(run.printed), Escaped(expected));
}

TEST(SecurityLabelsTest, MailingLabelPiecesStartAtFixedCharacters) {
  // Written over the lines of an earlier label, as the label run does.
  MailingLabel filled;
  filled.Fill(Member("Maximilianusxyz1", "Vanderbiltsonsxy", 1).record());
  filled.Fill(Member("Ann", "Oakes", 1).record());
  // These views point into `filled`, which has to stay alive and unchanged through the checks
  // below.
  const auto label = filled.lines();
  // Ann, eleven blanks of its field, the joining blank, then the last name's first 14.
  EXPECT_EQ(label[0], "Ann" + std::string(12, ' ') + "Oakes" + std::string(9, ' '));
  EXPECT_EQ(label[0].size(), 29u);
  EXPECT_EQ(label[0].substr(15, 5), "Oakes");
  EXPECT_EQ(label[1].size(), 26u);
  EXPECT_EQ(label[2], "Millbrook Fall Oregon   97999");
  // The state starts at 14 + 1 = 15 and the zip code at 15 + 8 + 1 = 24, however short the city
  // is.
  EXPECT_EQ(label[2].substr(15, 6), "Oregon");
  EXPECT_EQ(label[2].substr(24, 5), "97999");
}

TEST(SecurityLabelsTest, ScreenShowsPromptsAndMessage) {
  const RunResult run = LabelRun(Members(), {"10", "20"}, 3);
  // The second prompt ends row 11 and two empty lines follow, which puts the message on row 14.
  EXPECT_TRUE(SameScreen(ScreenOf(UnderHeader({
                             {10, At(18, "Minimum Security Level to Include (0 to abort) > 10")},
                             {11, At(18, "Maximum Security Level to Include (0 to abort) > 20")},
                             {14, "Preparing to print ..... wait for delay!"},
                         })),
                         run.screen));
}

}  // namespace
}  // namespace rollbook
