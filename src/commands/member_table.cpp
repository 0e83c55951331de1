#include "commands/member_table.h"

#include "base/failure.h"
#include "tabular/csv_writer.h"
#include "tabular/json_lines_writer.h"

namespace rollbook {

namespace {

// Runs `step`; a failure without a subject is named after `file`.
template <typename Step>
auto NamedAfter(const WholeFile& file, Step&& step) {
  try {
    return step();
  } catch (Failure& failure) {
    if (failure.subject().empty()) failure.set_subject(file.subject());
    throw;
  }
}

// A workbook written whole into its target: the writer's failures named after it, the target
// taking the workbook only once the writer finished it.
class WholeWorkbook : public TableWriter {
 public:
  WholeWorkbook(WholeFile file, const WorkbookMaker& maker, const MemberSheet& sheet,
                std::span<const Column> columns)
      : file_(std::move(file)), writer_(NamedAfter(file_, [&] {
          return maker.Make(file_.Name(), sheet.name, sheet.title, columns);
        })) {}

  void Row(std::span<const Cell> cells) override {
    NamedAfter(file_, [&] { writer_->Row(cells); });
  }
  void Finish() override {
    NamedAfter(file_, [&] { writer_->Finish(); });
    file_.Commit();
  }

 private:
  WholeFile file_;
  std::unique_ptr<TableWriter> writer_;
};

std::unique_ptr<TableWriter> MakeWriter(const TableForm& form, const WorkbookMaker& workbook,
                                        const WholeFileRules& rules, const MemberSheet& sheet,
                                        std::span<const Column> columns, const ByteSink& write) {
  switch (form.kind) {
    case TableForm::Kind::kJsonLines:
      return std::make_unique<JsonLinesWriter>(columns, write);
    case TableForm::Kind::kWorkbook:
      return std::make_unique<WholeWorkbook>(WholeFile::Open(form.workbook.string(), rules),
                                             workbook, sheet, columns);
    case TableForm::Kind::kCsv:
      break;
  }
  return std::make_unique<CsvWriter>(columns, write);
}

}  // namespace

MemberTable::MemberTable(MemberSheet sheet, const TableForm& form, const WorkbookMaker& workbook,
                         const WholeFileRules& rules, const ByteSink& write)
    : sheet_(std::move(sheet)),
      columns_(sheet_.Columns()),
      writer_(MakeWriter(form, workbook, rules, sheet_, columns_, write)) {}

void MemberTable::Add(const UserRecord& record, std::int64_t number) {
  sheet_.Fill(record, number, row_);
  writer_->Row(row_.cells);
}

}  // namespace rollbook
