/*
 * Checks the database writer from outside: most of the tests write a few rows into an empty file
 * in a temporary folder. Two tests read the file back with a separate reader and compare its text,
 * and are skipped where that reader is missing. The other two provoke a repeated key and an
 * unwritable descriptor and expect a Failure.
 */
#include "database/database_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <vector>

#include "base/failure.h"
#include "test_support/table_readers.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using test_support::Number;
using test_support::ReadRow;
using test_support::TableReader;
using test_support::TempFolder;
using test_support::Text;

// The second name holds a space and double quotes, so it survives only if the identifiers are
// quoted and their quotes doubled.
constexpr Column kColumns[] = {{"Record", Column::Kind::kNumber, 11},
                               {"Last \"Name\"", Column::Kind::kText, 16},
                               {"Zip Code", Column::Kind::kText, 11},
                               {"Lost Carriers", Column::Kind::kNumber, 6}};

// An empty file open for writing, as the whole-file output hands the writer.
struct EmptyFile {
  EmptyFile(const TempFolder& folder, const std::string& name)
      : path(folder.path() / name),
        fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) {}
  ~EmptyFile() { ::close(fd); }

  // Declared before fd, because members are initialized in this order and opening fd uses path.
  fs::path path;
  int fd;
};

// Sorted, as a directory iterator gives its entries in no fixed order.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DatabaseWriterTest, PythonsSqliteReadsTypesRowsAndTextAsWritten) {
  if (const auto missing = test_support::MissingReader(TableReader::kDatabase)) {
    GTEST_SKIP() << *missing;
  }
  const TempFolder folder;
  const EmptyFile file(folder, "members.db");
  DatabaseWriter writer(file.fd, "lost-carriers", kColumns, /*first_is_key=*/true);
  // Values that a wrong type or careless quoting would change: 01234 would lose its zero and 1e5
  // become 100000 as numbers, the empty text could turn into NULL, and the SQL in the last name
  // must stay plain text. The keys 1, 2, 7, 8 have gaps, so numbering the rows anew would show.
  const std::vector<std::vector<Cell>> rows = {
      {std::int64_t{1}, "=1+2", "01234", std::int64_t{-32768}},
      {std::int64_t{2}, "Jos\xC3\xA9 \xC2\xBD \xE2\x96\x91", "19103-4321", std::int64_t{32767}},
      {std::int64_t{7}, "", "1e5", std::int64_t{0}},
      {std::int64_t{8}, "O'Neil \"Q\"; DROP TABLE x", "  lead", std::int64_t{2147483647}},
  };
  for (const auto& row : rows) writer.Row(row);
  writer.Finish();

  // Looked at after Finish: a journal or temporary file left in the folder would be a second
  // entry.
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"members.db"})
      << "no journal beside it";
  EXPECT_EQ(
      test_support::ReadTable(TableReader::kDatabase, file.path),
      "table lost-carriers\n"
      "columns Record INTEGER KEY; Last \"Name\" TEXT; Zip Code TEXT; Lost Carriers INTEGER\n" +
          ReadRow(
              {Text("Record"), Text("Last \"Name\""), Text("Zip Code"), Text("Lost Carriers")}) +
          ReadRow({Number(1), Text("=1+2"), Text("01234"), Number(-32768)}) +
          ReadRow({Number(2), Text("Jos\xC3\xA9 \xC2\xBD \xE2\x96\x91"), Text("19103-4321"),
                   Number(32767)}) +
          ReadRow({Number(7), Text(""), Text("1e5"), Number(0)}) +
          ReadRow(
              {Number(8), Text("O'Neil \"Q\"; DROP TABLE x"), Text("  lead"), Number(2147483647)}));
}

TEST(DatabaseWriterTest, WithoutAKeyTheRowsKeepTheirOrder) {
  if (const auto missing = test_support::MissingReader(TableReader::kDatabase)) {
    GTEST_SKIP() << *missing;
  }
  const TempFolder folder;
  const EmptyFile file(folder, "labels.db");
  const Column columns[] = {{"City", Column::Kind::kText, 26}};
  DatabaseWriter writer(file.fd, "labels", columns, /*first_is_key=*/false);
  // Neither ascending nor descending, so sorting by the text in either direction would fail the
  // comparison.
  for (const char* city : {"Zeta", "Alpha", "Mid"}) writer.Row(std::vector<Cell>{city});
  writer.Finish();
  EXPECT_EQ(test_support::ReadTable(TableReader::kDatabase, file.path),
            "table labels\ncolumns City TEXT\n" + ReadRow({Text("City")}) +
                ReadRow({Text("Zeta")}) + ReadRow({Text("Alpha")}) + ReadRow({Text("Mid")}));
}

TEST(DatabaseWriterTest, ARecordNumberTwiceFailsWithTheLibrarysReason) {
  const TempFolder folder;
  const EmptyFile file(folder, "members.db");
  DatabaseWriter writer(file.fd, "members", kColumns, /*first_is_key=*/true);
  writer.Row(std::vector<Cell>{std::int64_t{1}, "A", "B", std::int64_t{0}});
  try {
    // The first column is the primary key, so the second 1 breaks its uniqueness when the row is
    // inserted, not at the commit.
    writer.Row(std::vector<Cell>{std::int64_t{1}, "A", "B", std::int64_t{0}});
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    // Looks for a single word of the library's message, to depend as little as possible on its
    // wording.
    EXPECT_NE(failure.message().find("UNIQUE"), std::string::npos) << failure.message();
  }
}

TEST(DatabaseWriterTest, AFileThatCannotBeWrittenFailsAtTheEnd) {
  const TempFolder folder;
  const EmptyFile file(folder, "members.db");
  // A second descriptor on the same file, open for reading only; the writer gets this one instead
  // of file.fd.
  const int read_only = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  DatabaseWriter writer(read_only, "members", kColumns, /*first_is_key=*/true);
  // Expected to succeed: a row this small stays in SQLite's page cache, and the first write to the
  // descriptor comes with the commit.
  writer.Row(std::vector<Cell>{std::int64_t{1}, "A", "B", std::int64_t{0}});
  EXPECT_THROW(writer.Finish(), Failure);
  ::close(read_only);
}

}  // namespace
}  // namespace rollbook
