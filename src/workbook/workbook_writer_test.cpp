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
#include "test_support/table_readers.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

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
  WorkbookWriter writer(target, "lost-carriers", kColumns);
  const std::vector<std::vector<Cell>> rows = {
      {"=1+2", "01234", std::int64_t{-2147483648}, std::int64_t{-32768}},
      {"@SUM(A1)", "+1 555 0100", std::int64_t{2147483647}, std::int64_t{32767}},
      {"-5", "1e5", std::int64_t{0}, std::int64_t{0}},
      {"", "  lead", std::int64_t{1}, std::int64_t{-1}},
      {"Jos\xC3\xA9 \"Q\", Jr. \xC2\xBD", "", std::int64_t{2}, std::int64_t{2}},
  };
  for (const auto& row : rows) writer.Row(row);
  EXPECT_FALSE(fs::exists(target)) << "the workbook appears only when it is whole";
  writer.Finish();

  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.xlsx"});
  EXPECT_EQ(
      test_support::ReadTable(TableReader::kWorkbook, target),
      "sheet lost-carriers\n"
      "freeze A2\n"
      "filter A1:D6\n"
      "bold A B C D\n"
      "widths 16 11 11 15\n" +
          ReadRow({Text("Name"), Text("Zip Code"), Text("Times On"), Text("Lost Carriers")}) +
          ReadRow({Text("=1+2"), Text("01234"), Number(-2147483648), Number(-32768)}) +
          ReadRow({Text("@SUM(A1)"), Text("+1 555 0100"), Number(2147483647), Number(32767)}) +
          ReadRow({Text("-5"), Text("1e5"), Number(0), Number(0)}) +
          ReadRow({NoCell(), Text("  lead"), Number(1), Number(-1)}) +
          ReadRow({Text("Jos\xC3\xA9 \"Q\", Jr. \xC2\xBD"), NoCell(), Number(2), Number(2)}));
}

TEST(WorkbookWriterTest, AWriterThatDoesNotFinishLeavesNothingAndTheOldFileAsItWas) {
  for (const bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "over an old file" : "a new file");
    const TempFolder folder;
    const fs::path target = folder / "members.xlsx";
    if (old_file) test_support::WriteFileText(target, "the old workbook");
    try {
      WorkbookWriter writer(target, "members", kColumns);
      WriteRows(writer, 500);
      throw Failure("Device I/O Error");  // as a user file that fails half way
    } catch (const Failure&) {
    }
    if (old_file) {
      EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.xlsx"});
      EXPECT_EQ(test_support::FileText(target), "the old workbook");
    } else {
      EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{});
    }
  }
}

// The stderr line of a workbook of `rows` rows written by a child process whose files may not
// grow beyond `limit` bytes, and its exit status: 0 when the workbook was finished, 1 when it
// failed.
std::pair<int, std::string> WriteUnderFileSizeLimit(const fs::path& target, int rows,
                                                    rlim_t limit) {
  int line[2];
  if (::pipe(line) != 0) return {-1, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(line[0]);
    // Ignored, as the program's commands ignore it: the write fails with EFBIG instead.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    try {
      WorkbookWriter writer(target, "members", kColumns);
      WriteRows(writer, rows);
      writer.Finish();
    } catch (const Failure& failure) {
      const std::string text = failure.StandardErrorText();
      (void)!::write(line[1], text.data(), text.size());
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(line[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(line[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(line[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(WorkbookWriterTest, AFileSizeLimitReachedHalfWayFailsAndLeavesNothing) {
  const TempFolder folder;
  const fs::path target = folder / "members.xlsx";
  // 20000 rows take about 2 MB of rows before they are packed into about 200 KB: the limit is
  // reached while the rows are kept, well before the workbook is packed.
  const auto [status, line] = WriteUnderFileSizeLimit(target, 20000, 100 * 1024);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(line, "rollbook: " + target.string() + ": File too large\n");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{});

  const auto [whole, no_line] = WriteUnderFileSizeLimit(target, 200, 100 * 1024);
  EXPECT_EQ(whole, 0) << no_line;
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.xlsx"});
}

TEST(WorkbookWriterTest, AFinishedWorkbookReplacesTheOldFile) {
  const TempFolder folder;
  const fs::path target = folder / "members.xlsx";
  test_support::WriteFileText(target, "the old workbook");
  WorkbookWriter writer(target, "members", kColumns);
  WriteRows(writer, 3);
  EXPECT_EQ(test_support::FileText(target), "the old workbook");
  writer.Finish();
  EXPECT_TRUE(test_support::FileText(target).starts_with("PK")) << "a zip container";
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.xlsx"});
}

TEST(WorkbookWriterTest, FailuresNameTheTargetWithTheSystemsReasonAndLeaveNothing) {
  const TempFolder folder;
  const fs::path missing = folder.path() / "missing" / "members.xlsx";
  try {
    WorkbookWriter writer(missing, "members", kColumns);
    ADD_FAILURE() << "a workbook in a missing folder";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.StandardErrorText(),
              "rollbook: " + missing.string() + ": No such file or directory\n");
  }

  // A folder where the workbook should go is found at the end, when the workbook is renamed.
  const fs::path taken = folder / "taken.xlsx";
  fs::create_directory(taken);
  try {
    WorkbookWriter writer(taken, "members", kColumns);
    WriteRows(writer, 2);
    writer.Finish();
    ADD_FAILURE() << "a workbook over a folder";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.StandardErrorText(), "rollbook: " + taken.string() + ": Is a directory\n");
  }
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_TRUE(fs::is_empty(taken));
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"taken.xlsx"})
      << "the workbook that could not be renamed is removed";
}

}  // namespace
}  // namespace rollbook
