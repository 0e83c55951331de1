/*
 * Draws the report menu and runs the chosen report, over and over until the return choice is
 * typed. Menu lines and choice texts come from the same table, so an entry there is both shown and
 * selectable.
 */
#include "reports/report_menu.h"

#include <string>
#include <string_view>

#include "console/whole_lines.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "title_block/title_block.h"

namespace rollbook {

namespace {

constexpr int kMenuColumn = 17;
constexpr std::string_view kReturnChoice = "13";
constexpr std::string_view kReturnLine = "13. Return to Main Menu";

void DrawReportMenu(Console& console) {
  ScreenHeader(console);
  for (const ReportDefinition* report : ReportTable()) {
    LineAt(console, kMenuColumn, report->menu_line);
  }
  LineAt(console, kMenuColumn, kReturnLine);
  EmptyLine(console);
  EmptyLine(console);
}

// The report whose choice text is exactly `choice`, or nullptr.
const ReportDefinition* ChosenReport(std::string_view choice) {
  for (const ReportDefinition* report : ReportTable()) {
    if (choice == report->menu_choice) return report;
  }
  return nullptr;
}

}  // namespace

void ReportMenu(Console& console, const std::filesystem::path& user_file) {
  while (true) {
    DrawReportMenu(console);
    console.TabTo(kMenuColumn);
    const std::string choice = console.PromptText("Choose 1-13 > ");
    // Tested before the table lookup, so this choice wins over an entry with the same text. Text
    // that matches nothing, such as "01", only redraws the menu.
    if (choice == kReturnChoice) return;
    if (const ReportDefinition* report = ChosenReport(choice)) {
      ReportRun(console, user_file, *report);
    }
  }
}

}  // namespace rollbook
