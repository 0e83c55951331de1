/*
 * Checks a workbook writer from outside, through the files it leaves in a temporary folder and
 * what a separate reader makes of the finished workbook. Each case builds a writer on a target
 * path, adds rows and either finishes it or lets an exception destroy it. The rule under test is
 * all or nothing: until the finish succeeds the target stays as it was, and afterwards no stray
 * file lies beside it.
 */
#include "tabular/workbook_writer.h"

#include <gtest/gtest.h>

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

// The last width, 6, is less than its 13-character heading needs: the layout check expects 15
// there, while 16, 11 and 11 come back as given.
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
  // Directory iteration has no specified order, so the names are sorted to compare reliably with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Row 2, for example, is "Member 2", "01234", 2, -2. Finishing is left to the caller, so a test
// can stop before it.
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
  // Values a spreadsheet could easily alter: text that looks like a formula or a number, a leading
  // zero, leading spaces, quotes with a comma, two-byte UTF-8 characters, and the limits of 32-bit
  // and 16-bit integers. An empty string is expected back as no cell at all.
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
  // The filter range A1:D6 is the heading row plus the five data rows across four columns, so it
  // changes with the number of rows above.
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
    // A new folder for each pass keeps the files of one case out of the other's listing.
    const TempFolder folder;
    const fs::path target = folder / "members.xlsx";
    if (old_file) test_support::WriteFileText(target, "the old workbook");
    try {
      // Declared inside the try block, so that unwinding destroys the writer before the folder is
      // examined below.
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

TEST(WorkbookWriterTest, AFinishedWorkbookReplacesTheOldFile) {
  const TempFolder folder;
  const fs::path target = folder / "members.xlsx";
  test_support::WriteFileText(target, "the old workbook");
  WorkbookWriter writer(target, "members", kColumns);
  WriteRows(writer, 3);
  EXPECT_EQ(test_support::FileText(target), "the old workbook");
  // The writer is still alive during the checks that follow, so the replacement must come from
  // this call and not from the destructor.
  writer.Finish();
  EXPECT_TRUE(test_support::FileText(target).starts_with("PK")) << "a zip container";
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.xlsx"});
}

TEST(WorkbookWriterTest, FailuresNameTheTargetWithTheSystemsReasonAndLeaveNothing) {
  const TempFolder folder;
  const fs::path missing = folder.path() / "missing" / "members.xlsx";
  try {
    WorkbookWriter writer(missing, "members", kColumns);
    // Reached only when the constructor does not throw: a missing folder has to be reported before
    // any row is written.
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
  // An empty folder also shows that the workbook was not moved inside it under some other name.
  EXPECT_TRUE(fs::is_empty(taken));
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"taken.xlsx"})
      << "the workbook that could not be renamed is removed";
}

}  // namespace
}  // namespace rollbook
