/*
 * Checks the JSON Lines that JsonLinesWriter produces, first byte for byte and then by having
 * Python's JSON reader load a written file. The exact comparisons fix which escapes are chosen,
 * while the round trip shows that an independent parser gets the same characters back. Both run
 * their rows through Written.
 */
#include "tabular/json_lines_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/printer_files.h"
#include "test_support/table_readers.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using test_support::ReadCell;

// There is no header record: the column names are kept as ready-made keys and appear only inside
// rows, so a table without rows gives an empty string.
std::string Written(std::span<const Column> columns, const std::vector<std::vector<Cell>>& rows) {
  std::string out;
  JsonLinesWriter writer(columns, [&](std::string_view bytes) { out += bytes; });
  for (const auto& row : rows) writer.Row(row);
  writer.Finish();
  return out;
}

// Every character below 20, the quote, the backslash, DEL and letters beyond ASCII.
std::string AwkwardText() {
  std::string text;
  // Counting starts at 1, so NUL is not in this text; the escaping test covers it.
  for (char c = 1; c < 0x20; ++c) text += c;
  return text + "\"\\/\x7f" + "Jos\xC3\xA9 \xC2\xBD";
}

TEST(JsonLinesWriterTest, TextIsEscapedWhereJsonAsksAndNumbersAreBare) {
  struct Case {
    Cell cell;
    std::string value;
  };
  const Case cases[] = {
      {"Adams", "\"Adams\""},
      {"", "\"\""},
      {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"\t\n\r\b\f", R"("\t\n\r\b\f")"},
      {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7fJos\xC3\xA9", "\"\x7fJos\xC3\xA9\""},  // DEL and UTF-8 stand as they are
      {"=1+2", "\"=1+2\""},
      {std::int64_t{-2147483648}, "-2147483648"},
      {std::int64_t{0}, "0"},
      {std::int64_t{2147483647}, "2147483647"},
  };
  const Column columns[] = {{"Field \"x\"", Column::Kind::kText, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Written(columns, {{c.cell}}), "{\"Field \\\"x\\\"\":" + c.value + "}\n");
  }
}

TEST(JsonLinesWriterTest, EachRowIsOneObjectOnItsOwnLineInColumnOrder) {
  const Column columns[] = {{"Record", Column::Kind::kNumber, 11},
                            {"Last Name", Column::Kind::kText, 16},
                            {"City", Column::Kind::kText, 26}};
  EXPECT_EQ(
      Written(columns, {{std::int64_t{1}, "Adams", "Springfield"}, {std::int64_t{2}, "Cho", ""}}),
      "{\"Record\":1,\"Last Name\":\"Adams\",\"City\":\"Springfield\"}\n"
      "{\"Record\":2,\"Last Name\":\"Cho\",\"City\":\"\"}\n");
  EXPECT_EQ(Written(columns, {}), "") << "no rows, no lines";
}

TEST(JsonLinesWriterTest, PythonsJsonReadsBackEveryCharacter) {
  if (const auto missing = MissingReader(test_support::TableReader::kJsonLines)) {
    GTEST_SKIP() << *missing;
  }
  const test_support::TempFolder folder;
  const Column columns[] = {{"Text \x01\"", Column::Kind::kText, 40},
                            {"Number", Column::Kind::kNumber, 11}};
  // A Cell only views its text, so the string from AwkwardText must outlive the call to Written;
  // as a temporary it lasts to the end of this statement.
  test_support::WriteFileText(folder / "table.jsonl",
                              Written(columns, {{AwkwardText(), std::int64_t{-32768}}}));
  EXPECT_EQ(
      ReadTable(test_support::TableReader::kJsonLines, folder / "table.jsonl"),
      test_support::ReadRow({test_support::Text("Text \x01\""), test_support::Text("Number")}) +
          test_support::ReadRow({test_support::Text(AwkwardText()), test_support::Number(-32768)}));
}

}  // namespace
}  // namespace rollbook
