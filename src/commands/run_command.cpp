#include "commands/run_command.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"
#include "commands/member_sheet.h"
#include "commands/member_table.h"
#include "console/console.h"
#include "console/display.h"
#include "console/key_source.h"
#include "labels/label_templates.h"

namespace rollbook {

namespace {

// A command has no screen: the printing runs draw nothing on it and never wait for a key.
class NoScreen : public Display {
 public:
  void Show(const Screen& /*screen*/) override {}
};

class NoKeys : public KeySource {
 public:
  KeyEvent Wait(std::chrono::milliseconds /*timeout*/) override { return InputClosed{}; }
};

MemberSheet SheetOf(const Command& command) {
  switch (command.kind) {
    case Command::Kind::kReport:
      return ReportSheet(*command.report);
    case Command::Kind::kLabels:
      return LabelSheet();
    case Command::Kind::kTemplates:
    case Command::Kind::kExport:
      break;
  }
  return ExportSheet();
}

// Every whole record in file order, with its number.
void ForEachRecord(UserFileReader& reader,
                   const std::function<void(const UserRecord&, std::int64_t)>& action) {
  reader.Open();
  std::int64_t number = 0;
  while (const UserRecord* record = reader.NextInPlace()) action(*record, ++number);
  reader.Close();
}

// The members the command selects, as a table in the command's form.
void WriteTable(const Command& command, UserFileReader& reader, const ByteSink& write) {
  MemberTable table(SheetOf(command), *command.table, write);
  const auto add = [&](const UserRecord& record) { table.Add(record); };
  switch (command.kind) {
    case Command::Kind::kReport:
      ForEachSelected(reader, *command.report, command.criterion, add);
      break;
    case Command::Kind::kLabels:
      ForEachLabelMember(reader, command.range, add);
      break;
    case Command::Kind::kTemplates:
    case Command::Kind::kExport:
      ForEachRecord(reader, [&](const UserRecord& record, std::int64_t number) {
        table.Add(record, number);
      });
      break;
  }
  table.Finish();
}

void Print(const Command& command, UserFileReader& reader, PrinterOpener& printer,
           const Clock& clock) {
  NoScreen screen;
  NoKeys keys;
  Console console(screen, keys, clock, printer, /*interactive=*/false);
  switch (command.kind) {
    case Command::Kind::kReport:
      PrintReport(console, reader, *command.report, command.criterion);
      break;
    case Command::Kind::kLabels:
      PrintSecurityLabels(console, reader, command.spacing, command.range);
      break;
    case Command::Kind::kTemplates:
      PrintLabelTemplates(console, command.spacing);
      break;
    case Command::Kind::kExport:
      break;
  }
}

}  // namespace

CommandEnd RunCommand(const Command& command, const std::filesystem::path& user_file,
                      PrinterOpener& printer, const Clock& clock,
                      const std::function<void(std::string_view)>& write) {
  try {
    UserFileReader reader(user_file, UserFileReader::Missing::kFail);
    // A user file that cannot be read fails the command before anything is printed, the
    // templates' included, as the menus are not reached without one.
    reader.Open();
    reader.Close();
    if (command.table) {
      WriteTable(command, reader, write);
    } else {
      Print(command, reader, printer, clock);
    }
  } catch (const Failure& failure) {
    return {1, failure.StandardErrorText()};
  } catch (const ProgramEnd& end) {
    return {end.ExitStatus(), ""};
  }
  return {};
}

}  // namespace rollbook
