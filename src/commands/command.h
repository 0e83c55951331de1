#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "commands/member_table.h"
#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "reports/report_run.h"
#include "reports/report_table.h"

namespace rollbook {

// One report, label run or template run asked for on the command line, with the answers the
// menus would have asked for.
struct Command {
  enum class Kind { kReport, kLabels, kTemplates, kExport };

  Kind kind = Kind::kReport;
  const ReportDefinition* report = nullptr;  // kReport
  ReportCriterion criterion{};               // kReport
  LevelRange range{};                        // kLabels
  LabelSpacing spacing{kDefaultLabelSpacing};
  // The printer destination, in the forms of ROLLBOOK_PRINTER; nullopt for the setting's own.
  std::optional<std::string> printer;
  // The members written as a table instead of printed; always for the export.
  std::optional<TableForm> table;
};

// A command line that asks for a command but is wrong: the line that tells what is wrong.
struct CommandError {
  std::string message;
};

// True when the arguments ask for a command: their first is "report", "labels" or "templates".
bool IsCommand(std::span<const std::string_view> arguments);

// The command of `arguments` (the first one names it):
//   report NAME [--minimum N | --from N --to N | --text TEXT] [--printer DEST] [--csv]
//   labels --from N --to N [--spacing N] [--printer DEST] [--csv]
//   templates [--spacing N] [--printer DEST]
// An option's value follows it or is joined to it by "=". Numbers are whole numbers from
// -32768 to 32767, and none is an abort answer; TEXT is UTF-8, compared in code page 437.
std::variant<Command, CommandError> ParseCommand(std::span<const std::string_view> arguments);

}  // namespace rollbook
