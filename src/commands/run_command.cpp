#include "commands/run_command.h"

#include <string>
#include <vector>

#include "base/failure.h"
#include "commands/csv.h"
#include "commands/sheet_run.h"
#include "console/console.h"
#include "console/display.h"
#include "console/key_source.h"
#include "labels/label_templates.h"
#include "sheets/sheet_table.h"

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

// The column names of a report: its legend after "Reporting ", split at ", ".
std::vector<std::string> LegendColumns(std::string_view legend) {
  constexpr std::string_view kLead = "Reporting ";
  if (legend.starts_with(kLead)) legend.remove_prefix(kLead.size());
  std::vector<std::string> columns;
  while (true) {
    const auto comma = legend.find(", ");
    columns.emplace_back(legend.substr(0, comma));
    if (comma == std::string_view::npos) return columns;
    legend.remove_prefix(comma + 2);
  }
}

// The member line's fields and numbers, without its literal separators.
std::vector<std::string> ReportRow(const ReportDefinition& report, const UserRecord& record) {
  std::vector<std::string> row;
  for (const LineItem& item : report.member_line) {
    if (item.kind == LineItem::Kind::kField) row.push_back(CsvText(record.Text(item.field)));
    if (item.kind == LineItem::Kind::kNumber) row.push_back(std::to_string(item.number(record)));
  }
  return row;
}

// The whole fields a label is cut from.
std::vector<std::string> LabelRow(const UserRecord& record) {
  std::vector<std::string> row;
  for (const UserRecord::Field field :
       {UserRecord::kFirstName, UserRecord::kLastName, UserRecord::kStreetAddress,
        UserRecord::kCity, UserRecord::kState, UserRecord::kZipCode}) {
    row.push_back(CsvText(record.Text(field)));
  }
  return row;
}

// The CSV handed to `write` in pieces of about this size, not row by row.
constexpr std::size_t kCsvPiece = 64 * 1024;

class CsvWriter {
 public:
  explicit CsvWriter(const std::function<void(std::string_view)>& write) : write_(write) {}
  void Row(const std::vector<std::string>& fields) {
    gathered_ += CsvRecord(fields);
    if (gathered_.size() >= kCsvPiece) Finish();
  }
  void Finish() {
    write_(gathered_);
    gathered_.clear();
  }

 private:
  const std::function<void(std::string_view)>& write_;
  std::string gathered_;
};

void WriteCsv(const Command& command, UserFileReader& reader, CsvWriter& csv) {
  if (const auto* labels = std::get_if<LabelsCommand>(&command)) {
    static const std::vector<std::string> kLabelColumns{"First Name", "Last Name", "Street Address",
                                                        "City",       "State",     "Zip Code"};
    csv.Row(kLabelColumns);
    ForEachLabelMember(reader, labels->range,
                       [&](const UserRecord& record) { csv.Row(LabelRow(record)); });
  } else if (const auto* run = std::get_if<ReportCommand>(&command)) {
    const ReportDefinition& report = *run->report;
    csv.Row(LegendColumns(report.legend));
    ForEachSelected(reader, report, run->criterion,
                    [&](const UserRecord& record) { csv.Row(ReportRow(report, record)); });
  }
  csv.Finish();
}

// One printing run of each kind of command.
struct Printing {
  Console& console;
  UserFileReader& reader;
  PrinterOpener& printer;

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
    PrintLabelSheets(reader, labels.range, labels.sheet, labels.layout, printer);
  }
  void operator()(const SheetTemplateCommand& page) const {
    PrintSheetTemplate(page.sheet, printer);
  }
  void operator()(const SheetListCommand& /*list*/) const {}
};

void Print(const Command& command, UserFileReader& reader, PrinterOpener& printer,
           const Clock& clock) {
  NoScreen screen;
  NoKeys keys;
  Console console(screen, keys, clock, printer, /*interactive=*/false);
  std::visit(Printing{console, reader, printer}, command);
}

}  // namespace

CommandEnd RunCommand(const CommandRun& run, const std::filesystem::path& user_file,
                      PrinterOpener& printer, const Clock& clock,
                      const std::function<void(std::string_view)>& write) {
  try {
    // The list of the sheets needs no user file.
    if (std::holds_alternative<SheetListCommand>(run.command)) {
      write(SheetList());
      return {};
    }
    UserFileReader reader(user_file, UserFileReader::Missing::kFail);
    // A user file that cannot be read fails the command before anything is printed, the
    // templates' included, as the menus are not reached without one.
    reader.Open();
    reader.Close();
    if (run.output.csv) {
      CsvWriter csv(write);
      WriteCsv(run.command, reader, csv);
    } else {
      Print(run.command, reader, printer, clock);
    }
  } catch (const Failure& failure) {
    return {1, failure.StandardErrorText()};
  } catch (const ProgramEnd& end) {
    return {end.ExitStatus(), ""};
  }
  return {};
}

}  // namespace rollbook
