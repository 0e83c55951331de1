#include "commands/member_table.h"

#include "tabular/csv_writer.h"
#include "tabular/json_lines_writer.h"

namespace rollbook {

namespace {

std::unique_ptr<TableWriter> MakeWriter(const TableForm& form, const WorkbookMaker& workbook,
                                        const MemberSheet& sheet, std::span<const Column> columns,
                                        const ByteSink& write) {
  switch (form.kind) {
    case TableForm::Kind::kJsonLines:
      return std::make_unique<JsonLinesWriter>(columns, write);
    case TableForm::Kind::kWorkbook:
      return workbook.Make(form.workbook, sheet.name, columns);
    case TableForm::Kind::kCsv:
      break;
  }
  return std::make_unique<CsvWriter>(columns, write);
}

}  // namespace

MemberTable::MemberTable(MemberSheet sheet, const TableForm& form, const WorkbookMaker& workbook,
                         const ByteSink& write)
    : sheet_(std::move(sheet)),
      columns_(sheet_.Columns()),
      writer_(MakeWriter(form, workbook, sheet_, columns_, write)) {}

void MemberTable::Add(const UserRecord& record, std::int64_t number) {
  sheet_.Fill(record, number, row_);
  writer_->Row(row_.cells);
}

}  // namespace rollbook
