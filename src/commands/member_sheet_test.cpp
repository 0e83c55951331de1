/*
 * Checks that a sheet's columns and the rows filled from records agree in number, order and kind.
 * The reports are compared with a table of expected column names, the export and the labels with
 * fixed lists. A last test passes one MemberRow through several Fill calls, on sheets of different
 * sizes, to show that nothing of an earlier member stays in it.
 */
#include "commands/member_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "test_support/awkward_members.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

// The names of a sheet's columns, a number column's (its cell in a member's row is a number)
// marked with "#".
std::vector<std::string> ColumnNames(const MemberSheet& sheet) {
  MemberRow row;
  // A blank record is enough here: the kind of a cell comes from the field, not from its value.
  sheet.Fill(RecordBuilder().record(), 1, row);
  const std::vector<Column> columns = sheet.Columns();
  EXPECT_EQ(row.cells.size(), columns.size());
  std::vector<std::string> names;
  // Bounded by both sizes, because the expectation above does not stop the function when they
  // differ.
  for (std::size_t at = 0; at < columns.size() && at < row.cells.size(); ++at) {
    const bool number = std::holds_alternative<std::int64_t>(row.cells[at]);
    names.push_back(std::string(columns[at].name) + (number ? "#" : ""));
  }
  return names;
}

TEST(MemberSheetTest, EachReportHasTheColumnsOfItsMemberLine) {
  using Names = std::vector<std::string>;
  const Names search = {"Last Name", "First Name", "City", "State", "Zip Code"};
  const auto counted = [](const char* counter) {
    return Names{"Last Name", "First Name", "City", "State", std::string(counter) + "#"};
  };
  const std::vector<std::pair<const ReportDefinition*, Names>> cases = {
      {&kCompleteListReport, {"Last Name", "First Name", "City", "Phone Number"}},
      {&kSecurityLevelReport,
       {"Last Name", "First Name", "Security Level#", "City", "Phone Number"}},
      {&kCityReport, search},
      {&kStateReport, search},
      {&kZipCodeReport, search},
      {&kMessagesReadReport, counted("Messages Read")},
      {&kMessagesLeftReport, counted("Messages Left")},
      {&kLogonsReport, counted("Times On")},
      {&kUploadsReport, {"Last Name", "First Name", "City", "Uploads#"}},
      {&kDownloadsReport, {"Last Name", "First Name", "City", "Downloads#"}},
      {&kLostCarriersReport, {"Last Name", "First Name", "City", "Times On#", "Lost Carriers#"}},
      {&kBulletinsReadReport, counted("Bulletins Read")},
  };
  // Ties the cases to the report table: a report added there without a case here fails the test.
  ASSERT_EQ(cases.size(), ReportTable().size());
  for (const auto& [report, names] : cases) {
    SCOPED_TRACE(report->name);
    const MemberSheet sheet = ReportSheet(*report);
    EXPECT_EQ(sheet.name, report->command);
    EXPECT_EQ(ColumnNames(sheet), names);
  }
}

TEST(MemberSheetTest, TheExportHasEveryFieldAfterTheRecordNumberAtTheirWidths) {
  const MemberSheet sheet = ExportSheet();
  std::vector<std::string> names;
  std::vector<std::size_t> widths;
  for (const Column& column : sheet.Columns()) {
    names.emplace_back(column.name);
    widths.push_back(column.width);
  }
  EXPECT_EQ(names, test_support::ExportColumnNames());
  // The leading 11 is the record number's. Among the counters, 6 stands for a 2-byte field and 11
  // for a wider one; the text columns carry their field's own width.
  EXPECT_EQ(widths, (std::vector<std::size_t>{11, 16, 16, 16, 6, 11, 11, 11, 11, 11, 11, 26, 26, 11,
                                              11, 6}));
  EXPECT_EQ(ColumnNames(LabelSheet()),
            (std::vector<std::string>{"First Name", "Last Name", "Street Address", "City", "State",
                                      "Zip Code"}));
}

TEST(MemberSheetTest, ARowReusesItsCellsAndTakesEachValueAnew) {
  const MemberSheet sheet = ReportSheet(kLostCarriersReport);
  MemberRow row;
  // Held in a variable because the row's cells view the record until the comparison below is done.
  const auto first =
      RecordBuilder().LastName("Bartholomew-Kent").TimesOn(-5).LostCarriers(-32768).record();
  sheet.Fill(first, 1, row);
  EXPECT_EQ(row.cells, (std::vector<Cell>{"Bartholomew-Kent", "", "", std::int64_t{-5},
                                          std::int64_t{-32768}}));
  // Byte 0x81 is u with diaeresis in code page 437, which takes the two bytes C3 BC in UTF-8. The
  // control byte in the city is expected to give an empty cell.
  const auto second =
      RecordBuilder().LastName("Cho").FirstName("M\x81ller").City("\x01").LostCarriers(2).record();
  // The same row again: the times on must fall from -5 to 0, since this record sets none, and the
  // longer last name must be gone.
  sheet.Fill(second, 2, row);
  EXPECT_EQ(row.cells,
            (std::vector<Cell>{"Cho", "M\xC3\xBCller", "", std::int64_t{0}, std::int64_t{2}}));

  const MemberSheet numbered = ExportSheet();
  const auto blank = RecordBuilder().record();
  numbered.Fill(blank, 123456, row);
  // The row grows from the report's 5 cells to 16, the record number and 15 fields.
  ASSERT_EQ(row.cells.size(), 16u);
  EXPECT_EQ(row.cells.front(), Cell{std::int64_t{123456}});
}

}  // namespace
}  // namespace rollbook
