#include "commands/run_command.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"
#include "commands/member_sheet.h"
#include "commands/member_table.h"
#include "commands/progress_line.h"
#include "commands/sheet_run.h"
#include "console/console.h"
#include "keys/key_source.h"
#include "labels/label_templates.h"
#include "screen/display.h"
#include "sheets/sheet_table.h"
#include "userfile/record_check.h"

namespace rollbook {

namespace {

// A command has no screen: the printing runs draw nothing on it and never wait for a key.
class NoScreen : public Display {
 public:
  void Show(const Screen& /*screen*/) override {}
};

class NoKeys : public KeySource {
 public:
  explicit NoKeys(EventLoop* loop) : loop_(loop) {}
  KeyEvent Wait(std::chrono::milliseconds /*timeout*/) override { return InputClosed{}; }
  std::optional<int> PendingTermination() override {
    return loop_ != nullptr ? loop_->Termination() : std::nullopt;
  }

 private:
  EventLoop* loop_;
};

// Every whole record in file order, with its number.
void ForEachRecord(UserFileReader& reader,
                   const std::function<void(const UserRecord&, std::int64_t)>& action) {
  reader.Open();
  while (const UserRecord* record = reader.NextInPlace()) action(*record, reader.RecordNumber());
  reader.Close();
}

// The members of each kind of command as a table; the templates and the sheets have none (their
// options refuse the table forms).
struct Tabling {
  UserFileReader& reader;
  const TableForm& form;
  const WorkbookMaker& workbook;
  const WholeFileRules& rules;
  const ByteSink& write;

  void operator()(const ReportCommand& run) const {
    MemberTable table(ReportSheet(*run.report), form, workbook, rules, write);
    ForEachSelected(reader, *run.report, run.criterion,
                    [&](const UserRecord& record) { table.Add(record); });
    table.Finish();
  }
  void operator()(const LabelsCommand& labels) const {
    MemberTable table(LabelSheet(), form, workbook, rules, write);
    ForEachLabelMember(reader, labels.range, [&](const UserRecord& record) { table.Add(record); });
    table.Finish();
  }
  void operator()(const TemplatesCommand& /*templates*/) const {}
  void operator()(const SheetLabelsCommand& /*labels*/) const {}
  void operator()(const SheetTemplateCommand& /*page*/) const {}
  void operator()(const SheetListCommand& /*list*/) const {}
  void operator()(const CheckCommand& /*check*/) const {}
  void operator()(const ExportCommand& /*all*/) const {
    MemberTable table(ExportSheet(), form, workbook, rules, write);
    ForEachRecord(
        reader, [&](const UserRecord& record, std::int64_t number) { table.Add(record, number); });
    table.Finish();
  }
};

// A terminating signal ends a table's pass within a block of records, as it ends a printed one.
void EndOnSignal(UserFileReader& reader, EventLoop* loop) {
  reader.set_block_check([loop] {
    if (const auto signal = loop != nullptr ? loop->Termination() : std::nullopt) {
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
  });
}

// One printing run of each kind of command.
struct Printing {
  Console& console;
  UserFileReader& reader;
  PrinterOpener& printer;
  const SheetMaker& sheets;

  void operator()(const ReportCommand& run) const {
    PrintReport(console, reader, *run.report, run.criterion);
  }
  void operator()(const LabelsCommand& labels) const {
    PrintSecurityLabels(console, reader, labels.spacing, labels.range);
  }
  void operator()(const TemplatesCommand& templates) const {
    PrintLabelTemplates(console, templates.spacing);
  }
  // A sheet's PDF is one document through the printer opener, past the console's printer lines.
  void operator()(const SheetLabelsCommand& labels) const {
    PrintLabelSheets(reader, labels.range, labels.sheet, labels.layout, sheets, printer);
  }
  void operator()(const SheetTemplateCommand& page) const {
    PrintSheetTemplate(page.sheet, sheets, printer);
  }
  void operator()(const SheetListCommand& /*list*/) const {}
  void operator()(const CheckCommand& /*check*/) const {}
  // Never printed: its output is always a table.
  void operator()(const ExportCommand& /*all*/) const {}
};

// The lines of the check on standard output: one for each record that cannot be right, one
// for a partial record at the end, and the sum of it all; true when nothing was wrong.
bool CheckUserFile(UserFileReader& reader, const ByteSink& write) {
  const std::string prefix = reader.name() + ": ";
  std::int64_t records = 0;
  std::int64_t wrong = 0;
  ForEachRecord(reader, [&](const UserRecord& record, std::int64_t number) {
    records = number;
    const std::vector<std::string> problems = RecordProblems(record);
    if (problems.empty()) return;
    ++wrong;
    std::string line = prefix + "record " + std::to_string(number) + ": ";
    for (std::size_t at = 0; at < problems.size(); ++at) {
      line += (at == 0 ? "" : "; ") + problems[at];
    }
    write(line + "\n");
  });
  const auto tail = PartialRecordText(reader.Length());
  if (tail) write(prefix + *tail + "\n");
  std::string sum = prefix + std::to_string(records) + (records == 1 ? " record, " : " records, ");
  sum += wrong == 0 ? "none" : std::to_string(wrong);
  sum += " that cannot be right";
  if (tail) sum += ", and a partial record";
  write(sum + "\n");
  return wrong == 0 && !tail;
}

// The name the lines about the user file give it: under -C DIR, with the folder.
std::string UserFileName(const CommandRun& run, const std::filesystem::path& user_file) {
  if (!run.directory || run.directory->empty() || user_file.is_absolute()) {
    return user_file.string();
  }
  const std::string& folder = *run.directory;
  return folder + (folder.ends_with('/') ? "" : "/") + user_file.string();
}

void Print(const Command& command, UserFileReader& reader, PrinterOpener& printer,
           const SheetMaker& sheets, const Clock& clock, EventLoop* loop) {
  NoScreen screen;
  NoKeys keys(loop);
  Console console(screen, keys, clock, printer, /*interactive=*/false);
  std::visit(Printing{console, reader, printer, sheets}, command);
}

}  // namespace

CommandEnd RunCommand(const CommandRun& run, const std::filesystem::path& user_file,
                      PrinterOpener& printer, const OutputMakers& makers, const Clock& clock,
                      const std::function<void(std::string_view)>& write, EventLoop* loop,
                      const ByteSink* progress_terminal) {
  std::string notice;
  try {
    // The list of the sheets needs no user file.
    if (std::holds_alternative<SheetListCommand>(run.command)) {
      write(SheetList());
      return {};
    }
    UserFileReader reader(user_file, UserFileReader::Missing::kFail);
    reader.set_name(UserFileName(run, user_file));
    std::optional<ProgressLine> progress;
    if (progress_terminal != nullptr && !run.quiet) {
      progress.emplace(clock, *progress_terminal);
      reader.set_progress(
          [&progress](std::int64_t done, std::int64_t total) { progress->Show(done, total); });
    }
    // A user file that cannot be read fails the command before anything is printed, the
    // templates' included, as the menus are not reached without one.
    reader.Open();
    reader.Close();
    if (std::holds_alternative<CheckCommand>(run.command)) {
      EndOnSignal(reader, loop);
      return {CheckUserFile(reader, write) ? 0 : 1, ""};
    }
    // The whole records go on as the reader delivers them; the tail is said once, at the end.
    if (const auto tail = PartialRecordText(reader.Length())) {
      notice = "rollbook: " + reader.name() + ": " + *tail + "\n";
    }
    if (run.order) {
      EndOnSignal(reader, loop);
      reader.set_order(SortedRecords(reader, *run.order));
    }
    if (run.output.table) {
      EndOnSignal(reader, loop);
      const std::string user_file_name = user_file.string();
      const WholeFileRules rules{
          .user_file = user_file_name.c_str(), .standard_output = true, .loop = loop};
      std::visit(Tabling{reader, *run.output.table, makers.workbook, rules, write}, run.command);
    } else {
      Print(run.command, reader, printer, makers.sheets, clock, loop);
    }
  } catch (const Failure& failure) {
    return {1, notice + failure.StandardErrorText()};
  } catch (const ProgramEnd& end) {
    return {end.ExitStatus(), notice};
  }
  return {0, notice};
}

}  // namespace rollbook
