// The manual page of the record layout (doc/rollbook-userfile.5) against the field table: the
// page says what the program reads, so it cannot drift from the code.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "userfile/member_fields.h"

namespace rollbook {
namespace {

struct PageRow {
  std::size_t offset = 0;
  std::size_t width = 0;
  std::string type;
  std::string field;
  std::string meaning;
};

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(line);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// The rows of the page's table of fields: "offset TAB width TAB type TAB field TAB T{", the
// meaning on the next line, then "T}".
std::vector<PageRow> LayoutTable(std::istream& page) {
  std::vector<PageRow> rows;
  bool in_table = false;
  for (std::string line; std::getline(page, line);) {
    if (line == "_") in_table = true;
    if (line == ".TE") break;
    if (!in_table || line.find('\t') == std::string::npos) continue;
    const std::vector<std::string> cells = Split(line, '\t');
    EXPECT_EQ(cells.size(), 5u) << line;
    if (cells.size() != 5) continue;
    PageRow row{std::stoul(cells[0]), std::stoul(cells[1]), cells[2], cells[3], ""};
    std::getline(page, row.meaning);
    std::string end;
    std::getline(page, end);
    EXPECT_EQ(end, "T}") << line;
    rows.push_back(row);
  }
  return rows;
}

std::string TypeOf(const MemberField& field) {
  if (field.kind == MemberField::Kind::kText) return "text";
  return field.field.width == 2 ? "int16" : "int32";
}

TEST(LayoutPageTest, ThePageHasEveryFieldOfTheTableAndAccountsForEveryByte) {
  std::ifstream page(ROLLBOOK_MANUAL_DIR "/rollbook-userfile.5");
  ASSERT_TRUE(page.is_open()) << ROLLBOOK_MANUAL_DIR;
  const std::vector<PageRow> rows = LayoutTable(page);
  std::size_t end = 0;
  std::vector<PageRow> fields;
  for (const PageRow& row : rows) {
    SCOPED_TRACE(row.offset);
    EXPECT_EQ(row.offset, end) << "the rows follow one another without a gap";
    end = row.offset + row.width;
    if (row.type == "reserved") {
      EXPECT_EQ(row.field, "\\-");
    } else {
      fields.push_back(row);
    }
  }
  EXPECT_EQ(end, UserRecord::kSize);
  ASSERT_EQ(fields.size(), MemberFields().size());
  for (std::size_t at = 0; at < fields.size(); ++at) {
    const MemberField& field = MemberFields()[at];
    SCOPED_TRACE(field.name);
    EXPECT_EQ(fields[at].offset, field.field.offset);
    EXPECT_EQ(fields[at].width, field.field.width);
    EXPECT_EQ(fields[at].type, TypeOf(field));
    EXPECT_EQ(fields[at].field, field.name);
    EXPECT_EQ(fields[at].meaning, field.meaning);
  }
}

}  // namespace
}  // namespace rollbook
