#pragma once

#include <optional>
#include <string>
#include <variant>

#include "commands/member_table.h"
#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "reports/report_run.h"
#include "reports/report_table.h"

namespace rollbook {

// One report with the answers its prompts would have been given.
struct ReportCommand {
  const ReportDefinition* report = nullptr;
  ReportCriterion criterion{};
};

// Mailing labels for a range of security levels.
struct LabelsCommand {
  LevelRange range{};
  LabelSpacing spacing{kDefaultLabelSpacing};
};

// The two alignment templates.
struct TemplatesCommand {
  LabelSpacing spacing{kDefaultLabelSpacing};
};

// Every member of the user file with every field and the record's number, in file order.
struct ExportCommand {};

// What a command line asks to be printed. A new command is one more alternative here, one more
// row of the command table (command_table.cpp) and one more branch of RunCommand.
using Command = std::variant<ReportCommand, LabelsCommand, TemplatesCommand, ExportCommand>;

// Where a command's output goes: the printer (the setting's own, or `printer` in the forms of
// ROLLBOOK_PRINTER), or a table of the members in its form (the export's is always a table).
struct CommandOutput {
  std::optional<std::string> printer;
  std::optional<TableForm> table;
};

struct CommandRun {
  Command command;
  CommandOutput output;
};

}  // namespace rollbook
