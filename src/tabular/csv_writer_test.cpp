#include "tabular/csv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

constexpr Column kText{"Name", Column::Kind::kText, 16};
constexpr Column kNumber{"Count", Column::Kind::kNumber, 11};

std::string Written(std::span<const Column> columns, const std::vector<std::vector<Cell>>& rows) {
  std::string out;
  CsvWriter writer(columns, [&](std::string_view bytes) { out += bytes; });
  for (const auto& row : rows) writer.Row(row);
  writer.Finish();
  return out;
}

TEST(CsvWriterTest, RecordsFollowRfc4180) {
  struct Case {
    std::vector<Cell> row;
    std::string record;
  };
  const Column columns[] = {kText, kText, kText};
  const Case cases[] = {
      {{"Adams", "Alice", "Springfield"}, "Adams,Alice,Springfield\r\n"},
      {{"O'Neil", "Smith, Jr.", "say \"hi\""}, "O'Neil,\"Smith, Jr.\",\"say \"\"hi\"\"\"\r\n"},
      {{"", "", ""}, ",,\r\n"},
      {{"two\r\nlines", "\"", "=1+2"}, "\"two\r\nlines\",\"\"\"\",=1+2\r\n"},
      {{"  lead", "trail  ", "Jos\xC3\xA9"}, "  lead,trail  ,Jos\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(Written(columns, {c.row}), "Name,Name,Name\r\n" + c.record);
  }
}

TEST(CsvWriterTest, NumbersArePlainSignedDecimals) {
  const Column columns[] = {kNumber, kText};
  EXPECT_EQ(Written(columns, {{std::int64_t{-2147483648}, "a"},
                              {std::int64_t{2147483647}, "b"},
                              {std::int64_t{0}, "c"},
                              {std::int64_t{-32768}, "d"}}),
            "Count,Name\r\n-2147483648,a\r\n2147483647,b\r\n0,c\r\n-32768,d\r\n");
}

TEST(CsvWriterTest, TheHeaderIsWrittenAloneWithoutRows) {
  const Column columns[] = {{"Last, First", Column::Kind::kText, 16}, kNumber};
  EXPECT_EQ(Written(columns, {}), "\"Last, First\",Count\r\n");
}

}  // namespace
}  // namespace rollbook
