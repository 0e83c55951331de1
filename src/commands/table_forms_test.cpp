// The members written as tables through the command runner, each form read back by a reader
// that is not the program's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/run_command.h"
#include "test_support/awkward_members.h"
#include "test_support/linked_outputs.h"
#include "test_support/printer_files.h"
#include "test_support/report_fixture.h"
#include "test_support/table_readers.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using test_support::MemoryPrinterOpener;
using test_support::Number;
using test_support::ReadCell;
using test_support::TableReader;
using test_support::Text;

// A reader added here also needs its case in InForm, or the run keeps its default output, and one
// in NameOf, or its failures carry an empty name.
constexpr TableReader kReaders[] = {TableReader::kCsv, TableReader::kJsonLines,
                                    TableReader::kWorkbook, TableReader::kDatabase};

const char* NameOf(TableReader reader) {
  switch (reader) {
    case TableReader::kCsv:
      return "CSV";
    case TableReader::kJsonLines:
      return "JSON Lines";
    case TableReader::kWorkbook:
      return "workbook";
    case TableReader::kDatabase:
      return "database";
  }
  // Not reached for the four readers above; it only gives the function a value after the switch.
  return "";
}

// `command` in the form that `reader` reads, a workbook or a database going to `file`.
CommandRun InForm(const Command& command, TableReader reader, const fs::path& file) {
  // The two text forms go to standard output and ignore `file`, so a caller that wants one of them
  // may pass an empty path.
  CommandRun run{command, {}};
  switch (reader) {
    case TableReader::kCsv:
      run.output.table = TableForm{TableForm::Kind::kCsv, {}};
      break;
    case TableReader::kJsonLines:
      run.output.table = TableForm{TableForm::Kind::kJsonLines, {}};
      break;
    case TableReader::kWorkbook:
      run.output.table = TableForm{TableForm::Kind::kWorkbook, file};
      break;
    case TableReader::kDatabase:
      run.output.table = TableForm{TableForm::Kind::kDatabase, file};
      break;
  }
  return run;
}

// What a test can check after a run: how it ended, the bytes it wrote to standard output and how
// often it opened the printer.
struct TableRun {
  CommandEnd end;
  std::string out;  // standard output
  int printer_opens = 0;
};

// Runs the command within the test process, with a memory printer and a fake clock in place of the
// real ones.
TableRun RunTable(const CommandRun& command, const fs::path& user_file) {
  test_support::FakeClock clock;
  MemoryPrinterOpener printer;
  TableRun run;
  const test_support::LinkedOutputs outputs;
  // The callback appends, so output that comes in several pieces is put together in order.
  run.end = RunCommand(command, user_file, printer, outputs.makers(), clock,
                       [&](std::string_view bytes) { run.out += bytes; });
  run.printer_opens = printer.opens();
  return run;
}

// What `reader` reads of the table `command` writes on `user_file`: from standard output, or
// from the workbook or the database.
std::optional<std::string> ReadBack(const Command& command, TableReader reader,
                                    const test_support::TempUserFile& user_file) {
  const bool to_file = reader == TableReader::kWorkbook || reader == TableReader::kDatabase;
  // The table stands beside the user file under a name that is the same for every command.
  const fs::path table =
      user_file.folder() / (reader == TableReader::kWorkbook ? "table.xlsx" : "table.db");
  const TableRun run = RunTable(InForm(command, reader, table), user_file.path());
  // EXPECT and not ASSERT, which can be used only in a function that returns void. After a failed
  // run the reading is therefore still tried.
  EXPECT_EQ(run.end.status, 0) << run.end.standard_error;
  EXPECT_EQ(run.printer_opens, 0) << "nothing goes to the printer";
  if (to_file) {
    EXPECT_EQ(run.out, "") << "the table goes to its file alone";
    auto read = test_support::ReadTable(reader, table);
    // Removed once it is read, since the next command run in the same folder uses this name again
    // and must start without an older table.
    fs::remove(table);
    return read;
  }
  // ReadTable takes a path, so the text from standard output is first saved to a file.
  const fs::path file = user_file.folder() / "table.out";
  test_support::WriteFileText(file, run.out);
  return test_support::ReadTable(reader, file);
}

// The lines ReadTable gives about a workbook's one sheet.
std::string SheetLines(std::string_view name, std::string_view filter, std::string_view bold,
                       std::string_view widths, std::string_view title) {
  // The fixed parts are the same for every sheet. In spreadsheet terms, a freeze at A2 keeps the
  // header row in view, $1:$1 repeats it on each printed page, fit 1 0 is one page wide and as
  // many tall as needed, and &P and &N are the page number and the page count.
  return "sheet " + std::string(name) + "\nfreeze A2\nfilter " + std::string(filter) + "\nbold " +
         std::string(bold) + "\nwidths " + std::string(widths) +
         "\npage landscape fit 1 0 repeat $1:$1\nheader " + std::string(title) +
         "\nfooter Page &P of &N\n";
}

// The lines ReadTable gives about a database's one table: the columns typed as the first row's
// values are, the first one the key where `keyed`.
std::string TableLines(std::string_view name, const std::vector<std::string>& names,
                       const std::vector<ReadCell>& first_row, bool keyed) {
  std::string columns;
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (at > 0) columns += "; ";
    // Only the first row decides the types, so it needs a cell for each name. A text under "City"
    // and a number under "Times On" give "City TEXT; Times On INTEGER".
    columns += names[at] + (first_row[at].number ? " INTEGER" : " TEXT");
    if (at == 0 && keyed) columns += " KEY";
  }
  return "table " + std::string(name) + "\ncolumns " + columns + "\n";
}

TEST(TableFormsTest, TheExportHasEveryFieldOfEveryMemberInEachForm) {
  // Asked once before the loop: without the workbook reader the whole test is skipped, the other
  // three forms included.
  if (test_support::MissingReader(TableReader::kWorkbook)) {
    GTEST_SKIP() << *test_support::MissingReader(TableReader::kWorkbook);
  }
  const test_support::TempUserFile file(test_support::AwkwardMembersFile());
  const Command export_command = ExportCommand{};
  for (const TableReader reader : kReaders) {
    SCOPED_TRACE(NameOf(reader));
    const std::string rows = test_support::ReadRows(reader, test_support::ExportColumnNames(),
                                                    test_support::AwkwardMembersExport());
    const auto members = test_support::AwkwardMembersExport();
    // The filter A1:P5 spans the 16 export columns, with the header in row 1 and the members in
    // rows 2 to 5. CSV and JSON Lines have no lines about a sheet or a table, so theirs is empty.
    const std::string sheet =
        reader == TableReader::kWorkbook
            ? SheetLines("members", "A1:P5", "A B C D E F G H I J K L M N O P",
                         "11 16 16 16 16 11 11 11 15 15 16 26 26 11 11 15", "Members")
        : reader == TableReader::kDatabase
            ? TableLines("members", test_support::ExportColumnNames(), members.front(), true)
            : "";
    EXPECT_EQ(ReadBack(export_command, reader, file), sheet + rows);
  }
}

TEST(TableFormsTest, AReportAndTheLabelsHaveTheirColumnsAndSelectedMembersInEachForm) {
  if (test_support::MissingReader(TableReader::kWorkbook)) {
    GTEST_SKIP() << *test_support::MissingReader(TableReader::kWorkbook);
  }
  const test_support::TempUserFile file(test_support::AwkwardMembersFile());
  // A minimum of 0 selects the member with no lost carriers too. The one with 32767 is expected as
  // well, so the maximum of 0 does not act as an upper limit here.
  const Command lost_carriers =
      ReportCommand{&kLostCarriersReport, {.minimum = 0, .maximum = 0, .text = ""}};
  LabelsCommand labels;
  // Takes levels from 0 up to the greatest signed 16-bit number; a member with a level below 0
  // gets no label.
  labels.range = {0, 32767};
  // `sheet` serves two readers: the workbook is compared with all of it, the database takes only
  // the name from its first line.
  struct Case {
    Command command;
    std::vector<std::string> names;
    std::vector<std::vector<ReadCell>> rows;
    std::string sheet;
  };
  // Names such as "=1+2" and "@SUM(A1)" must come back as text and not as formulas, and the code
  // "00501" must keep its zeros. The street is written as two literals because a hex escape takes
  // in every hex digit that follows, so the e would otherwise become part of \x9F.
  const Case cases[] = {
      {lost_carriers,
       {"Last Name", "First Name", "City", "Times On", "Lost Carriers"},
       {{Text("@SUM(A1)"), Text("=1+2"), Text("-Springfield"), Number(2147483647), Number(32767)},
        {Text("TabName"), Text("Ann"), Text("LineBreak"), Number(25), Number(0)},
        {Text(""), Text(""), Text(""), Number(0), Number(0)}},
       SheetLines("lost-carriers", "A1:E4", "A B C D E", "16 16 26 11 15",
                  "SysOp Report by Minimum Number of Lost Carriers")},
      {labels,
       {"First Name", "Last Name", "Street Address", "City", "State", "Zip Code"},
       {{Text("Jos\xC3\xA9"), Text("M\xC3\xBCller"),
         Text("Stra\xC3\x9F"
              "e 5, \xC2\xBD"),
         Text("K\xC3\xB6ln"), Text("\xC3\x91uble"), Text("00501")},
        {Text("Ann"), Text("TabName"), Text("[1mBold[0m"), Text("LineBreak"), Text("  PA"),
         Text("12345-6789")},
        {Text(""), Text(""), Text(""), Text(""), Text(""), Text("")}},
       SheetLines("labels", "A1:F4", "A B C D E F", "16 16 26 26 11 11", "Mailing labels")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    for (const TableReader reader : kReaders) {
      SCOPED_TRACE(NameOf(reader));
      const std::string rows = test_support::ReadRows(reader, c.names, c.rows);
      // The table name is cut out of the first sheet line. "sheet " is 6 characters, and in "sheet
      // labels" the line break stands at 12, so substr(6, 6) gives "labels". Neither of these
      // tables has a key column, unlike the export.
      const std::string lines = reader == TableReader::kWorkbook ? c.sheet
                                : reader == TableReader::kDatabase
                                    ? TableLines(c.sheet.substr(6, c.sheet.find('\n') - 6), c.names,
                                                 c.rows.front(), false)
                                    : "";
      EXPECT_EQ(ReadBack(c.command, reader, file), lines + rows);
    }
  }
}

TEST(TableFormsTest, AnEmptySelectionIsTheHeaderAlone) {
  const test_support::TempUserFile file(test_support::AwkwardMembersFile());
  const Command messages_left =
      ReportCommand{&kMessagesLeftReport, {.minimum = 2, .maximum = 0, .text = ""}};
  // No member is expected to be selected, yet CSV still writes its header line, ended by CR LF.
  EXPECT_EQ(RunTable(InForm(messages_left, TableReader::kCsv, {}), file.path()).out,
            "Last Name,First Name,City,State,Messages Left\r\n");
  // JSON Lines has no header line, so without members nothing is written.
  EXPECT_EQ(RunTable(InForm(messages_left, TableReader::kJsonLines, {}), file.path()).out, "");
}

// The reading of this process's own memory from address 0, which is never mapped, opens as a
// regular file and fails with EIO once the workbook has been begun.
TEST(TableFormsTest, AUserFileThatFailsWhileItIsReadLeavesNoWorkbook) {
  // The word struct is needed because stat is also the name of the function called next.
  struct stat status {};
  // The test relies on this path being there and counting as a regular file; on a system where it
  // is not, it is skipped.
  if (::stat("/proc/self/mem", &status) != 0 || !S_ISREG(status.st_mode)) {
    GTEST_SKIP() << "no /proc/self/mem here";
  }
  const test_support::TempFolder folder;
  const TableRun run = RunTable(
      InForm(ExportCommand{}, TableReader::kWorkbook, folder / "members.xlsx"), "/proc/self/mem");
  EXPECT_EQ(run.end.status, 1);
  EXPECT_EQ(run.end.standard_error, "rollbook: /proc/self/mem: Input/output error\n");
  // Looking at the whole folder, not just at members.xlsx, also catches a partial file left under
  // another name.
  EXPECT_TRUE(fs::is_empty(folder.path())) << "neither the workbook nor its folder is left";
}

TEST(TableFormsTest, ADatabaseIsNeverWrittenOverTheUserFile) {
  const test_support::TempUserFile file(test_support::AwkwardMembersFile());
  // The database is asked for at the path of the user file itself.
  const TableRun run =
      RunTable(InForm(ExportCommand{}, TableReader::kDatabase, file.path()), file.path());
  EXPECT_EQ(run.end.status, 1);
  EXPECT_NE(run.end.standard_error.find("the user file is never written"), std::string::npos)
      << run.end.standard_error;
  // The content is compared byte for byte, so a file that was emptied or partly overwritten before
  // the refusal would show.
  EXPECT_EQ(test_support::FileText(file.path()), test_support::AwkwardMembersFile());
}

TEST(TableFormsTest, AWorkbookThatCannotBeWrittenFailsWithOneAndLeavesNothing) {
  const test_support::TempUserFile file(test_support::AwkwardMembersFile());
  // The folder "missing" is never made, so the workbook has no place to be created in.
  const fs::path workbook = file.folder() / "missing" / "members.xlsx";
  const TableRun run =
      RunTable(InForm(ExportCommand{}, TableReader::kWorkbook, workbook), file.path());
  EXPECT_EQ(run.end.status, 1);
  // Standard error is compared as a whole: first the line about the user file, built from its path
  // and size, then the workbook's error, and nothing else.
  EXPECT_EQ(run.end.standard_error,
            test_support::PartialRecordLine(file.path().string(),
                                            test_support::AwkwardMembersFile().size()) +
                "rollbook: " + workbook.string() + ": No such file or directory\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace rollbook
