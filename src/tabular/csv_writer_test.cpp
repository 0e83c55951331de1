/*
 * Checks the exact bytes CsvWriter produces: quoting, numbers, the header and the size of the
 * pieces handed to the sink. Most tests go through Written, which joins the pieces into one
 * string; the last keeps them apart to measure them.
 */
#include "tabular/csv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

// CsvWriter takes only the name from a Column; whether a value is written as text or as a number
// follows from the type its Cell holds.
constexpr Column kText{"Name", Column::Kind::kText, 16};
constexpr Column kNumber{"Count", Column::Kind::kNumber, 11};

// Finish has to come before `out` is returned: output shorter than 64 KiB stays in the writer
// until then.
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
      // A lone CR or LF ends a record for some readers as much as CR LF does.
      {{"lone\rCR", "lone\nLF", "end\r"}, "\"lone\rCR\",\"lone\nLF\",\"end\r\"\r\n"},
      {{"\"quoted\"", "a\"\"b", "x,"}, "\"\"\"quoted\"\"\",\"a\"\"\"\"b\",\"x,\"\r\n"},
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

// The constructor lays the header into the pending piece, so Finish alone brings it out.
TEST(CsvWriterTest, TheHeaderIsWrittenAloneWithoutRows) {
  const Column columns[] = {{"Last, First", Column::Kind::kText, 16}, kNumber};
  EXPECT_EQ(Written(columns, {}), "\"Last, First\",Count\r\n");
}

// The header's 12 bytes and the rows' 268890 make 268902, which is four pieces just over 65536
// bytes before Finish and a short fifth from it.
TEST(CsvWriterTest, ManyRowsGoOutInPiecesOfAtLeast64KiB) {
  const Column columns[] = {kText, kNumber};
  std::vector<std::string> pieces;
  CsvWriter writer(columns, [&](std::string_view bytes) { pieces.emplace_back(bytes); });
  std::string expected = "Name,Count\r\n";
  for (std::int64_t at = 0; at < 20000; ++at) {
    writer.Row(std::vector<Cell>{"Member", at});
    expected += "Member," + std::to_string(at) + "\r\n";
  }
  EXPECT_LT(pieces.size(), 6u) << "nothing more than the pieces before Finish";
  writer.Finish();
  std::string joined;
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    // The last piece is exempt, as it holds whatever was left at Finish.
    if (at + 1 < pieces.size()) {
      EXPECT_GE(pieces[at].size(), 64u * 1024);
    }
    joined += pieces[at];
  }
  EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace rollbook
