#pragma once

#include <optional>
#include <string>
#include <variant>

#include "commands/member_order.h"
#include "commands/member_table.h"
#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "sheets/sheet.h"
#include "sheets/sheet_drawing.h"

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

// Mailing labels for a range of security levels laid out on a sheet of labels, as a PDF.
struct SheetLabelsCommand {
  LevelRange range{};
  Sheet sheet{};
  SheetLayout layout{};
};

// The alignment page of a sheet of labels, as a PDF.
struct SheetTemplateCommand {
  Sheet sheet{};
};

// The list of the sheets of labels, on standard output.
struct SheetListCommand {};

// The user file read whole for what no member could have given (a partial record at its end,
// control bytes in a text field, a count below 0), one line each on standard output.
struct CheckCommand {};

// What a command line asks to be printed. A new command is one more alternative here, one more
// row of the command table (command_table.cpp) and one more branch of RunCommand.
using Command =
    std::variant<ReportCommand, LabelsCommand, TemplatesCommand, ExportCommand, SheetLabelsCommand,
                 SheetTemplateCommand, SheetListCommand, CheckCommand>;

// True for the commands whose output is a PDF, which goes to a file or to the spooler as one
// job.
inline bool MakesPdf(const Command& command) {
  return std::holds_alternative<SheetLabelsCommand>(command) ||
         std::holds_alternative<SheetTemplateCommand>(command);
}

// Where a command's output goes: the printer (the setting's own, or `printer` in the forms of
// ROLLBOOK_PRINTER), or a table of the members in its form (the export's is always a table); a
// PDF to the file `pdf`, or else to the spooler queue of `printer`.
struct CommandOutput {
  std::optional<std::string> printer;
  std::optional<TableForm> table;
  std::optional<std::string> pdf;
};

struct CommandRun {
  Command command;
  CommandOutput output;
  // The order of the members (--sort, --reverse); file order when none.
  std::optional<MemberOrder> order = {};
  // No progress line on the terminal (--quiet).
  bool quiet = false;
  // The folder of -C DIR, which the program runs in: the lines about the user file name it
  // (DIR/USERS.DAT), so that a cron mail says which board.
  std::optional<std::string> directory = {};
};

}  // namespace rollbook
