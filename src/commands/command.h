#pragma once

#include <optional>
#include <string>
#include <variant>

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

// What a command line asks to be printed. A new command is one more alternative here, one more
// row of the command table (command_table.cpp) and one more branch of RunCommand.
using Command = std::variant<ReportCommand, LabelsCommand, TemplatesCommand>;

// Where a command's output goes: the printer (the setting's own, or `printer` in the forms of
// ROLLBOOK_PRINTER), or CSV to standard output.
struct CommandOutput {
  std::optional<std::string> printer;
  bool csv = false;
};

struct CommandRun {
  Command command;
  CommandOutput output;
};

}  // namespace rollbook
