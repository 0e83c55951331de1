// The members written as tables by the built program: the export and every report and label
// command in each form, read back by readers that are not the program's, and the failures that
// leave no workbook behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support/awkward_members.h"
#include "test_support/end_to_end/plain_run.h"
#include "test_support/printer_files.h"
#include "test_support/report_fixture.h"
#include "test_support/table_readers.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using test_support::PartialRecordLine;
using namespace test_support;  // NOLINT: the harness and its checks

constexpr TableReader kReaders[] = {TableReader::kCsv, TableReader::kJsonLines,
                                    TableReader::kWorkbook, TableReader::kDatabase};

// The files and folders in `folder`, by name.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The program's arguments for `command` in the form `reader` reads, a workbook or a database
// named `file`.
std::vector<std::string> InForm(std::vector<std::string> command, TableReader reader,
                                const std::string& file) {
  switch (reader) {
    case TableReader::kCsv:
      command.push_back("--csv");
      break;
    case TableReader::kJsonLines:
      command.push_back("--json");
      break;
    case TableReader::kWorkbook:
      command.insert(command.end(), {"--xlsx", file});
      break;
    case TableReader::kDatabase:
      command.insert(command.end(), {"--sqlite", file});
      break;
  }
  return command;
}

const char* ExtensionOf(TableReader reader) {
  switch (reader) {
    case TableReader::kCsv:
      return ".csv";
    case TableReader::kJsonLines:
      return ".jsonl";
    case TableReader::kWorkbook:
      return ".xlsx";
    case TableReader::kDatabase:
      return ".db";
  }
  return "";
}

// Runs `command` in `folder` in the form `reader` reads, the table going to `table` (from
// standard output, or as the workbook's or the database's path), and checks that the run
// succeeded in silence and printed nothing.
void WriteRun(const fs::path& folder, const std::vector<std::string>& command, TableReader reader,
              const fs::path& table) {
  const bool workbook = reader == TableReader::kWorkbook || reader == TableReader::kDatabase;
  const fs::path out = workbook ? folder.parent_path() / "out.table" : table;
  const PlainRun run = RunToEnd(folder, InForm(command, reader, table), {}, out.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, PartialRecordLine("USERS.DAT", fs::file_size(folder / "USERS.DAT")));
  EXPECT_TRUE(run.modes_unchanged);
  EXPECT_FALSE(fs::exists(folder / "PRINTER.TXT")) << "a table goes nowhere near the printer";
  if (workbook) {
    EXPECT_EQ(FileText(out), "") << "a workbook or a database goes to its file alone";
  }
}

// What `reader` reads of the table that `command` writes in `folder`.
std::string ReadRun(const fs::path& folder, const std::vector<std::string>& command,
                    TableReader reader) {
  const fs::path table = folder / (reader == TableReader::kWorkbook   ? "table.xlsx"
                                   : reader == TableReader::kDatabase ? "../table.db"
                                                                      : "../table");
  WriteRun(folder, command, reader, table);
  return ReadTable(reader, table).value_or("(unread)");
}

// The rows of a read table with numbers as texts and a missing cell as an empty text, as CSV
// reads them; the lines about a workbook's sheet and a database's table left out.
std::string AsCsvReadsIt(const std::string& read) {
  std::string rows;
  std::size_t at = 0;
  for (std::size_t end; (end = read.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = read.substr(at, end - at);
    const std::string word = line.substr(0, line.find(' '));
    if (word == "sheet" || word == "freeze" || word == "filter" || word == "bold" ||
        word == "widths" || word == "page" || word == "header" || word == "footer" ||
        word == "table" || word == "columns") {
      continue;
    }
    std::vector<ReadCell> cells;
    std::size_t from = 0;
    while (from <= line.size()) {
      const std::size_t to = std::min(line.find(' ', from), line.size());
      const std::string cell = line.substr(from, to - from);
      if (cell == "-") {
        cells.push_back(Text(""));
      } else if (cell.starts_with("n")) {
        cells.push_back(Text(cell.substr(1)));
      } else {
        std::string text;
        for (std::size_t i = 1; i + 1 < cell.size(); i += 2) {
          text += static_cast<char>(std::stoi(cell.substr(i, 2), nullptr, 16));
        }
        cells.push_back(Text(text));
      }
      from = to + 1;
    }
    rows += ReadRow(cells);
  }
  return rows;
}

TEST(TableFormsEndToEndTest, TheExportHasEveryFieldOfEveryMemberInEachForm) {
  if (const auto missing = MissingReader(TableReader::kWorkbook)) GTEST_SKIP() << *missing;
  const TempFolder folder;
  fs::create_directory(folder / "board");
  const fs::path board = folder / "board";
  WriteFileText(board / "USERS.DAT", AwkwardMembersFile());
  for (const TableReader reader : kReaders) {
    const std::string rows = ReadRows(reader, ExportColumnNames(), AwkwardMembersExport());
    const std::string read = ReadRun(board, {"export"}, reader);
    EXPECT_TRUE(read.ends_with(rows)) << read;
    if (reader == TableReader::kWorkbook) {
      EXPECT_TRUE(read.starts_with("sheet members\nfreeze A2\nfilter A1:P5\n")) << read;
    }
    if (reader == TableReader::kDatabase) {
      EXPECT_TRUE(read.starts_with("table members\ncolumns Record INTEGER KEY; First Name TEXT;"))
          << read;
    }
  }
  // Without a form the export is CSV; -C names the folder the workbook's path starts from.
  const fs::path plain = folder / "plain.csv";
  ASSERT_EQ(RunToEnd(board, {"export"}, {}, plain.c_str()).status, 0);
  EXPECT_EQ(ReadTable(TableReader::kCsv, plain),
            ReadRows(TableReader::kCsv, ExportColumnNames(), AwkwardMembersExport()));
  const PlainRun elsewhere =
      RunToEnd(folder.path(), {"-C", "board", "export", "--xlsx", "members.xlsx"});
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(Entries(board), (std::vector<std::string>{"USERS.DAT", "members.xlsx", "table.xlsx"}));
  EXPECT_EQ(FileText(board / "USERS.DAT"), AwkwardMembersFile()) << "the user file is only read";
}

TEST(TableFormsEndToEndTest, EveryReportAndTheLabelsHaveTheSameRowsInEachForm) {
  if (const auto missing = MissingReader(TableReader::kWorkbook)) GTEST_SKIP() << *missing;
  const TempFolder folder;
  WriteFileText(folder / "USERS.DAT", AwkwardMembersFile());
  const std::vector<std::vector<std::string>> commands = {
      {"report", "complete"},
      {"report", "security", "--from", "-32768", "--to", "32767"},
      {"report", "city", "--text", "-sp"},
      {"report", "state", "--text", "  "},
      {"report", "zip", "--text", "01234"},
      {"report", "messages-read", "--minimum", "-1"},
      {"report", "messages-left", "--minimum", "0"},
      {"report", "logons", "--minimum", "-32768"},
      {"report", "uploads", "--minimum", "-32768"},
      {"report", "downloads", "--minimum", "0"},
      {"report", "lost-carriers", "--minimum", "-32768"},
      {"report", "bulletins-read", "--minimum", "0"},
      {"labels", "--from", "-32768", "--to", "32767"},
  };
  // Every run first, then each reader once for all its tables.
  const TempFolder tables;
  std::map<TableReader, std::vector<fs::path>> files;
  for (std::size_t at = 0; at < commands.size(); ++at) {
    SCOPED_TRACE(commands[at][1]);
    for (const TableReader reader : kReaders) {
      files[reader].push_back(tables / (std::to_string(at) + ExtensionOf(reader)));
      WriteRun(folder.path(), commands[at], reader, files[reader].back());
    }
  }
  std::map<TableReader, std::vector<std::string>> read;
  for (const TableReader reader : kReaders) {
    read[reader] = ReadTables(reader, files[reader]).value_or(std::vector<std::string>{});
    ASSERT_EQ(read[reader].size(), commands.size());
  }
  for (std::size_t at = 0; at < commands.size(); ++at) {
    const auto& command = commands[at];
    SCOPED_TRACE(command[1]);
    const std::string& csv = read[TableReader::kCsv][at];
    EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 1) << "a header and members";
    EXPECT_EQ(AsCsvReadsIt(read[TableReader::kJsonLines][at]), csv);
    const std::string& workbook = read[TableReader::kWorkbook][at];
    const std::string sheet = command[0] == "labels" ? "labels" : command[1];
    EXPECT_TRUE(workbook.starts_with("sheet " + sheet + "\n")) << workbook;
    EXPECT_EQ(AsCsvReadsIt(workbook), csv);
    const std::string& database = read[TableReader::kDatabase][at];
    EXPECT_TRUE(database.starts_with("table " + sheet + "\n")) << database;
    EXPECT_EQ(AsCsvReadsIt(database), csv);
  }
}

TEST(TableFormsEndToEndTest, AFailureEndsWithOneAndOneLineAndLeavesNoWorkbook) {
  struct Case {
    const char* name;
    bool user_file;
    std::vector<std::string> arguments;
    std::string line;
    std::string folder = "";  // a folder made beside the user file first
  };
  const Case cases[] = {
      {"no user file", false, {"export"}, "rollbook: USERS.DAT: No such file or directory"},
      {"no user file, JSON",
       false,
       {"export", "--json"},
       "rollbook: USERS.DAT: No such file or directory"},
      {"no user file, workbook",
       false,
       {"report", "complete", "--xlsx", "out.xlsx"},
       "rollbook: USERS.DAT: No such file or directory"},
      {"a workbook in a missing folder",
       true,
       {"export", "--xlsx", "missing/out.xlsx"},
       "rollbook: missing/out.xlsx: No such file or directory"},
      {"a workbook where a folder is",
       true,
       {"labels", "-f", "0", "-t", "9", "--xlsx", "taken"},
       "rollbook: taken: Is a directory",
       "taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    std::vector<std::string> entries;
    if (c.user_file) {
      WriteFileText(folder / "USERS.DAT", AwkwardMembersFile());
      entries.push_back("USERS.DAT");
    }
    if (!c.folder.empty()) {
      fs::create_directory(folder / c.folder);
      entries.push_back(c.folder);
    }
    const PlainRun run = RunToEnd(folder.path(), c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The user file's partial record is said before the failure.
    const std::string notice =
        c.user_file ? PartialRecordLine("USERS.DAT", AwkwardMembersFile().size()) : "";
    EXPECT_EQ(run.err, notice + c.line + "\n");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(Entries(folder.path()), entries) << "nothing is left but what was there";
  }
}

// Files of the program may not grow beyond `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limited{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(TableFormsEndToEndTest, AWorkbookThatRunsIntoAFileSizeLimitHalfWayLeavesNothing) {
  const TempFolder folder;
  std::string members;
  for (int at = 0; at < 20; ++at) members += AwkwardMembersFile().substr(0, 4 * 414);
  WriteFileText(folder / "USERS.DAT", members);
  PlainRun run;
  {
    // The rows of 80 members take about 40 KB before they are packed into the workbook.
    const FileSizeLimit limit(16 * 1024);
    run = RunToEnd(folder.path(), {"export", "--xlsx", "members.xlsx"});
  }
  EXPECT_EQ(run.status, 1);
  // The library kept the rows in a file that could not grow and said nothing: the read back
  // finds the hole.
  EXPECT_EQ(run.err,
            "rollbook: members.xlsx: the workbook's xl/worksheets/sheet1.xml is not whole\n");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"USERS.DAT"});
}

}  // namespace
}  // namespace rollbook
