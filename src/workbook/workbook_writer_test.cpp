#include "workbook/workbook_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/printer_files.h"
#include "test_support/sanitizers.h"
#include "test_support/table_readers.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using test_support::kSanitized;

namespace fs = std::filesystem;
using test_support::NoCell;
using test_support::Number;
using test_support::ReadRow;
using test_support::TableReader;
using test_support::TempFolder;
using test_support::Text;

const Column kColumns[] = {
    {"Name", Column::Kind::kText, 16},
    {"Zip Code", Column::Kind::kText, 11},
    {"Times On", Column::Kind::kNumber, 11},
    {"Lost Carriers", Column::Kind::kNumber, 6},
};

// The files and folders in `folder`, by name.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteRows(WorkbookWriter& writer, int count) {
  for (int at = 0; at < count; ++at) {
    writer.Row(std::vector<Cell>{"Member " + std::to_string(at), "01234", std::int64_t{at},
                                 std::int64_t{-at}});
  }
}

TEST(WorkbookWriterTest, OpenpyxlReadsTextCellsNumberCellsAndTheSheetsLayout) {
  if (const auto missing = test_support::MissingReader(TableReader::kWorkbook)) {
    GTEST_SKIP() << *missing;
  }
  const TempFolder folder;
  const fs::path target = folder / "members.xlsx";
  WorkbookWriter writer(target.string(), "lost-carriers", "Lost & Found", kColumns);
  const std::vector<std::vector<Cell>> rows = {
      {"=1+2", "01234", std::int64_t{-2147483648}, std::int64_t{-32768}},
      {"@SUM(A1)", "+1 555 0100", std::int64_t{2147483647}, std::int64_t{32767}},
      {"-5", "1e5", std::int64_t{0}, std::int64_t{0}},
      {"", "  lead", std::int64_t{1}, std::int64_t{-1}},
      {"Jos\xC3\xA9 \"Q\", Jr. \xC2\xBD", "", std::int64_t{2}, std::int64_t{2}},
  };
  for (const auto& row : rows) writer.Row(row);
  writer.Finish();

  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.xlsx"});
  EXPECT_EQ(
      test_support::ReadTable(TableReader::kWorkbook, target),
      "sheet lost-carriers\n"
      "freeze A2\n"
      "filter A1:D6\n"
      "bold A B C D\n"
      "widths 16 11 11 15\n"
      "page landscape fit 1 0 repeat $1:$1\n"
      "header Lost & Found\n"
      "footer Page &P of &N\n" +
          ReadRow({Text("Name"), Text("Zip Code"), Text("Times On"), Text("Lost Carriers")}) +
          ReadRow({Text("=1+2"), Text("01234"), Number(-2147483648), Number(-32768)}) +
          ReadRow({Text("@SUM(A1)"), Text("+1 555 0100"), Number(2147483647), Number(32767)}) +
          ReadRow({Text("-5"), Text("1e5"), Number(0), Number(0)}) +
          ReadRow({NoCell(), Text("  lead"), Number(1), Number(-1)}) +
          ReadRow({Text("Jos\xC3\xA9 \"Q\", Jr. \xC2\xBD"), NoCell(), Number(2), Number(2)}));
}

// What a child process that writes a workbook of `rows` rows into `target` under `limit` (a
// resource and its value) said on standard error, and its exit status: 0 when the workbook was
// finished, 1 when it failed with its line.
std::pair<int, std::string> WriteInChild(const fs::path& target, int rows, int resource,
                                         rlim_t limit) {
  int line[2];
  if (::pipe(line) != 0) return {-1, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(line[0]);
    ::dup2(line[1], STDERR_FILENO);
    ::close(line[1]);
    // The standard descriptors alone, so that a limit of descriptors counts from 3.
    ::close_range(3, ~0U, 0);
    // Ignored, as the program's commands ignore it: the write fails with EFBIG instead.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    ::setrlimit(resource, &size);
    try {
      WorkbookWriter writer(target.string(), "members", "Members", kColumns);
      WriteRows(writer, rows);
      writer.Finish();
    } catch (const Failure& failure) {
      const std::string text = failure.StandardErrorText();
      (void)!::write(STDERR_FILENO, text.data(), text.size());
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(line[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(line[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(line[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// The rows are kept in the library's temporary file, whose writes the library does not check:
// a limit reached there leaves a workbook with a hole, which the read back finds.
TEST(WorkbookWriterTest, AFileSizeLimitReachedHalfWayFailsWithOneLine) {
  const TempFolder folder;
  const fs::path target = folder / "members.xlsx";
  // 20000 rows take about 2 MB of rows before they are packed into about 200 KB: the limit is
  // reached while the rows are kept, well before the workbook is packed.
  const auto [status, line] = WriteInChild(target, 20000, RLIMIT_FSIZE, 100 * 1024);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(line.starts_with("rollbook: ") && line.find('\n') == line.size() - 1) << line;
  EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;

  const auto [whole, no_line] = WriteInChild(target, 200, RLIMIT_FSIZE, 100 * 1024);
  EXPECT_EQ(whole, 0) << no_line;
  EXPECT_EQ(no_line, "");
}

// Too few descriptors for the library's files: the program's one line, not the library's.
TEST(WorkbookWriterTest, TooFewDescriptorsFailWithTheProgramsOneLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime itself opens files in every check";
  const TempFolder folder;
  // Three standard descriptors and fewer than the three the library needs at the start.
  for (const rlim_t descriptors : {rlim_t{3}, rlim_t{4}, rlim_t{5}}) {
    SCOPED_TRACE(descriptors);
    const auto [status, line] =
        WriteInChild(folder / "members.xlsx", 20, RLIMIT_NOFILE, descriptors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(line, "rollbook: Too many open files\n");
  }
  const auto [status, line] = WriteInChild(folder / "members.xlsx", 20, RLIMIT_NOFILE, 32);
  EXPECT_EQ(status, 0) << line;
}

// A sheet holds 1048576 rows: the names and 1048575 members, and not one more.
TEST(WorkbookWriterTest, ASheetTakesRowsUpToItsLimitAndNotOneMore) {
  const Column one[] = {{"Number", Column::Kind::kNumber, 8}};
  const TempFolder folder;
  WorkbookWriter full(folder / "full.xlsx", "members", "Members", one);
  for (std::uint32_t row = 1; row < WorkbookWriter::kMostRows; ++row) {
    full.Row(std::vector<Cell>{std::int64_t{row}});
  }
  try {
    full.Row(std::vector<Cell>{std::int64_t{0}});
    ADD_FAILURE() << "a row beyond the worksheet's last";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.StandardErrorText(),
              "rollbook: more rows than a worksheet holds (1048575 below the names)\n");
  }
  full.Finish();
  EXPECT_GT(fs::file_size(folder / "full.xlsx"), 0u);
}

}  // namespace
}  // namespace rollbook
