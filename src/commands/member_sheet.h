#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_table.h"
#include "tabular/table.h"
#include "userfile/member_fields.h"
#include "userfile/user_record.h"

namespace rollbook {

// One member's row of a MemberSheet: its cells view the record's fields, or the field's text in
// `decoded` where the field had to be decoded.
struct MemberRow {
  std::vector<Cell> cells;
  std::vector<std::string> decoded;  // one for each field
};

// The table of members a command writes instead of printing: the sheet's name, the record's
// number first where it is asked for, then the member's fields; its title above a printed page.
struct MemberSheet {
  std::string_view name;
  bool numbered = false;
  std::vector<MemberField> fields;
  std::string_view title;

  std::vector<Column> Columns() const;
  // The row of one member, `number` its place in the file (1 for the first record), written
  // over `row` so that its strings keep their room from one member to the next. The row views
  // `record`, which must outlive its use.
  void Fill(const UserRecord& record, std::int64_t number, MemberRow& row) const;
};

// The columns of a report's member line, its fields and counters, in their order.
MemberSheet ReportSheet(const ReportDefinition& report);
// The whole fields a label is cut from.
MemberSheet LabelSheet();
// Every field of the record after the record's number.
MemberSheet ExportSheet();

}  // namespace rollbook
