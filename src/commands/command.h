#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "commands/sheet_options.h"
#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "reports/report_run.h"
#include "reports/report_table.h"

namespace rollbook {

// One report, label run or template run asked for on the command line, with the answers the
// menus would have asked for; or the list of the label sheets.
struct Command {
  enum class Kind { kReport, kLabels, kTemplates, kSheetList };

  Kind kind = Kind::kReport;
  const ReportDefinition* report = nullptr;  // kReport
  ReportCriterion criterion{};               // kReport
  LevelRange range{};                        // kLabels
  LabelSpacing spacing{kDefaultLabelSpacing};
  // The printer destination, in the forms of ROLLBOOK_PRINTER; nullopt for the setting's own.
  std::optional<std::string> printer;
  // CSV to standard output instead of printing.
  bool csv = false;
  // kLabels and kTemplates as a PDF of a label sheet instead of printer lines.
  std::optional<SheetRun> sheet_run;
};

// A command line that asks for a command but is wrong: the line that tells what is wrong.
struct CommandError {
  std::string message;
};

// True when the arguments ask for a command: their first is "report", "labels", "templates" or
// "sheets".
bool IsCommand(std::span<const std::string_view> arguments);

// The command of `arguments` (the first one names it):
//   report NAME [--minimum N | --from N --to N | --text TEXT] [--printer DEST] [--csv]
//   labels --from N --to N [--spacing N] [--printer DEST] [--csv]
//   labels --from N --to N --sheet NAME (--pdf FILE | --printer lp:QUEUE) [--start-at N]
//          [--outline]
//   templates [--spacing N] [--printer DEST]
//   templates --sheet NAME (--pdf FILE | --printer lp:QUEUE)
//   sheets
// An option's value follows it or is joined to it by "=". Numbers are whole numbers from
// -32768 to 32767, and none is an abort answer; TEXT is UTF-8, compared in code page 437.
std::variant<Command, CommandError> ParseCommand(std::span<const std::string_view> arguments);

}  // namespace rollbook
