#include "labels/label_templates.h"

#include <array>

#include "console/whole_lines.h"
#include "title_block/title_block.h"

namespace rollbook {

namespace {

// The stock size; the byte after the 3 is the one-half sign of code page 437.
constexpr std::string_view kStockLine =
    "Uses 1 x 3\xAB"
    " Mailing Labels!";

// A dummy label for lining the stock up: each x stands for one character position of a real
// label (first name, blank, last name / street address / city, blank, state, blank, zip code).
constexpr std::array<std::string_view, 3> kLabelTemplate{
    "xxxxxxxxxxxxxx xxxxxxxxxxxxxx",
    "xxxxxxxxxxxxxxxxxxxxxxxxxx",
    "xxxxxxxxxxxxxx xxxxxxxx xxxxx",
};

}  // namespace

std::int16_t AcceptedSpacing(std::int16_t answer) {
  return answer == 0 || answer > kMostLabelSpacing ? kDefaultLabelSpacing : answer;
}

void PrintLabelTemplates(Console& console, const LabelSpacing& spacing) {
  console.BeginPrinterRun("LabelTemplates");
  PrintLabel(console, kLabelTemplate);
  LabelGap(console, spacing);
  PrintLabel(console, kLabelTemplate);
  console.EndPrinterRun();
}

void LabelTemplates(Console& console, LabelSpacing& spacing) {
  ScreenHeader(console);
  EmptyLine(console);
  EmptyLine(console);
  LineAt(console, 28, kStockLine);
  EmptyLine(console);
  console.TabTo(21);
  spacing.lines =
      AcceptedSpacing(console.PromptInteger("Space between labels (max 6) < enter = 3 > "));

  PrintLabelTemplates(console, spacing);

  EmptyLine(console);
  console.PrintText("Preparing to Print ..... wait for delay!");
  console.Pause(kLabelDelaySeconds);
}

}  // namespace rollbook
