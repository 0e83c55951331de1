#include "labels/label_run.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/whole_lines.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "screen_header/screen_header.h"
#include "userfile/user_file_reader.h"

namespace rollbook {

namespace {

// Sets `line` to the pieces joined by one blank each: blanks all through, then each piece
// copied over them. Assigning keeps the string's room, so a label run allocates for its first
// label only.
void SetJoined(std::string& line, std::span<const std::string_view> pieces) {
  std::size_t size = pieces.size() - 1;
  for (const std::string_view piece : pieces) size += piece.size();
  line.assign(size, ' ');
  char* at = line.data();
  for (const std::string_view piece : pieces) at = std::copy(piece.begin(), piece.end(), at) + 1;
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
  LabelLines label;
  ForEachLabelMember(reader, range, [&](const UserRecord& record) {
    MailingLabel(record, label);
    PrintLabel(console, label);
    LabelGap(console, spacing);
  });
  console.EndPrinterRun();
}

std::array<LabelLinePieces, 3> MailingLabelPieces(const UserRecord& record) {
  return {
      {{{record.FirstName().substr(0, 14), record.LastName().substr(0, 14)}, 2},
       {{record.StreetAddress()}, 1},
       {{record.City().substr(0, 14), record.State().substr(0, 8), record.ZipCode().substr(0, 5)},
        3}}};
}

void MailingLabel(const UserRecord& record, LabelLines& label) {
  const auto pieces = MailingLabelPieces(record);
  for (std::size_t line = 0; line < label.size(); ++line)
    SetJoined(label[line], pieces[line].view());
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
  if (spacing.lines == 0) spacing.lines = kDefaultLabelSpacing;

  UserFileReader reader(user_file);
  PrintSecurityLabels(console, reader, spacing, {minimum, maximum});

  EmptyLine(console);
  EmptyLine(console);
  console.PrintText("Preparing to print ..... wait for delay!");
  console.Pause(kLabelDelaySeconds);
}

}  // namespace rollbook
