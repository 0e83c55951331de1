/*
 * Asks for a range of security levels, then makes one pass over the user file and prints a label
 * and its gap for each member chosen. SecurityLabels does the asking, PrintSecurityLabels brackets
 * the output as one printer run, and ForEachLabelMember picks the records. A single MailingLabel
 * is refilled and printed record by record. Its offsets and lengths all derive from kMailingLabel.
 */
#include "labels/label_run.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/whole_lines.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "title_block/title_block.h"
#include "userfile/user_file_reader.h"

namespace rollbook {

namespace {

// Where piece `piece` starts on its line: after the pieces before it, each with its blank.
constexpr std::size_t PieceStart(const LabelLineLayout& line, std::size_t piece) {
  // On the city line the zip code, piece 2, starts at 14 + 1 + 8 + 1 = 24.
  std::size_t start = 0;
  for (std::size_t before = 0; before < piece; ++before)
    start += line.pieces[before].printed_width + 1;
  return start;
}

constexpr std::size_t LineLength(const LabelLineLayout& line) {
  // PieceStart counts a blank after the last piece too, which the 1 takes off: 15 + 15 - 1 = 29
  // for the name line. A line needs at least one piece, or the unsigned result wraps round.
  return PieceStart(line, line.count) - 1;
}

}  // namespace

void ForEachLabelMember(UserFileReader& reader, const LevelRange& range,
                        const std::function<void(const UserRecord&)>& action) {
  const ReportCriterion criterion{.minimum = range.minimum, .maximum = range.maximum, .text = {}};
  ForEachSelected(reader, kSecurityLevelReport, criterion, action);
}

void PrintSecurityLabels(Console& console, UserFileReader& reader, const LabelSpacing& spacing,
                         const LevelRange& range) {
  console.BeginPrinterRun("SecurityLabels");
  reader.set_block_check([&console] { console.CheckSignal(); });
  MailingLabel label;
  ForEachLabelMember(reader, range, [&](const UserRecord& record) {
    label.Fill(record);
    PrintLabel(console, label.lines());
    LabelGap(console, spacing);
  });
  console.EndPrinterRun();
}

// Fill does no bounds check of its own, so a layout too wide for the buffer has to fail here, at
// compile time.
static_assert(std::ranges::all_of(kMailingLabel,
                                  [](const LabelLineLayout& layout) {
                                    return LineLength(layout) <= MailingLabel::kLineRoom;
                                  }),
              "every label line has its room");

// The blanks between the pieces stay where they are from one label to the next.
MailingLabel::MailingLabel() {
  for (auto& line : lines_) line.fill(' ');
}

void MailingLabel::Fill(const UserRecord& record) {
  for (std::size_t line = 0; line < kMailingLabel.size(); ++line) {
    char* at = lines_[line].data();
    for (const LabelPiece& piece : kMailingLabel[line].view()) {
      // The full printed width is copied each time, so nothing of the previous member's longer
      // field stays behind.
      std::memcpy(at, record.bytes().data() + piece.field.offset, piece.printed_width);
      at += piece.printed_width + 1;
    }
  }
}

// The views point into this object: the next Fill changes what they show, and they must not
// outlive it.
std::array<std::string_view, 3> MailingLabel::lines() const {
  return {{{lines_[0].data(), LineLength(kMailingLabel[0])},
           {lines_[1].data(), LineLength(kMailingLabel[1])},
           {lines_[2].data(), LineLength(kMailingLabel[2])}}};
}

void SecurityLabels(Console& console, const std::filesystem::path& user_file,
                    LabelSpacing& spacing) {
  ScreenHeader(console);
  EmptyLine(console);
  EmptyLine(console);
  console.TabTo(18);
  const std::int16_t minimum =
      console.PromptInteger("Minimum Security Level to Include (0 to abort) > ");
  if (minimum == 0) return;
  console.TabTo(18);
  const std::int16_t maximum =
      console.PromptInteger("Maximum Security Level to Include (0 to abort) > ");
  if (maximum == 0) return;
  // Reached only after two nonzero answers, so an abort leaves the spacing alone. The 3 set here
  // stays in the caller's object for later menu choices.
  if (spacing.lines == 0) spacing.lines = kDefaultLabelSpacing;

  UserFileReader reader(user_file);
  PrintSecurityLabels(console, reader, spacing, {minimum, maximum});

  EmptyLine(console);
  EmptyLine(console);
  console.PrintText("Preparing to print ..... wait for delay!");
  console.Pause(kLabelDelaySeconds);
}

}  // namespace rollbook
