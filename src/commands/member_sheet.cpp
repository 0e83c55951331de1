/*
 * Describes a table of members as data and turns one record at a time into its row. A sheet is
 * built from a report's member line, from the fields of a label or from the whole record. Columns
 * and Fill then walk the same field list in the same order, the record number first where the
 * sheet is numbered, so that a cell and a column at one index belong together.
 */
#include "commands/member_sheet.h"

#include "base/cp437.h"

namespace rollbook {

namespace {

constexpr std::string_view kRecordColumn = "Record";
// The characters of the widest value of a 16-bit and of a 32-bit counter ("-32768",
// "-2147483648").
constexpr std::size_t kInt16Width = 6;
constexpr std::size_t kInt32Width = 11;

Column ColumnOf(const MemberField& field) {
  if (field.kind == MemberField::Kind::kText) {
    return {field.name, Column::Kind::kText, field.field.width};
  }
  // The width follows the stored size, not the value: a 2-byte counter gets 6, a number of another
  // size 11.
  return {field.name, Column::Kind::kNumber, field.field.width == 2 ? kInt16Width : kInt32Width};
}

}  // namespace

std::vector<Column> MemberSheet::Columns() const {
  std::vector<Column> columns;
  if (numbered) columns.push_back({kRecordColumn, Column::Kind::kNumber, kInt32Width});
  for (const MemberField& field : fields) columns.push_back(ColumnOf(field));
  return columns;
}

void MemberSheet::Fill(const UserRecord& record, std::int64_t number, MemberRow& row) const {
  row.cells.resize(fields.size() + (numbered ? 1 : 0));
  // Sized before the loop, because cells may view these strings: growing the vector later could
  // move them and leave earlier cells dangling.
  row.decoded.resize(fields.size());
  auto cell = row.cells.begin();
  if (numbered) *cell++ = number;
  for (std::size_t at = 0; at < fields.size(); ++at, ++cell) {
    const MemberField& field = fields[at];
    if (field.kind == MemberField::Kind::kText) {
      *cell = FieldAsUtf8(record.Text(field.field), row.decoded[at]);
    } else {
      *cell = std::int64_t{field.Number(record)};
    }
  }
}

MemberSheet ReportSheet(const ReportDefinition& report) {
  std::string_view title = report.title;
  // For "AB  " the last character kept is at 1, so 4 - 2 = 2 blanks go. With nothing but blanks
  // the search gives npos, npos + 1 wraps to 0 and the whole title is removed.
  title.remove_suffix(title.size() - (title.find_last_not_of(' ') + 1));
  MemberSheet sheet{report.command, false, {}, title};
  for (const LineItem& item : report.member_line) {
    if (item.column != nullptr) sheet.fields.push_back(*item.column);
  }
  return sheet;
}

MemberSheet LabelSheet() {
  return {"labels",
          false,
          {kFirstNameField, kLastNameField, kStreetAddressField, kCityField, kStateField,
           kZipCodeField},
          "Mailing labels"};
}

MemberSheet ExportSheet() {
  const auto fields = MemberFields();
  return {"members", true, {fields.begin(), fields.end()}, "Members"};
}

}  // namespace rollbook
