#include "commands/member_table.h"

#include "base/failure.h"
#include "database/database_writer.h"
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

// A workbook or a database written whole into its target: the writer's failures named after
// it, the target taking the file only once the writer finished it.
class WholeTable : public TableWriter {
 public:
  // `make` makes the writer of the file it is given.
  template <typename Make>
  WholeTable(WholeFile file, Make&& make)
      : file_(std::move(file)), writer_(NamedAfter(file_, [&] { return make(file_); })) {}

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
      return std::make_unique<WholeTable>(
          WholeFile::Open(form.file.string(), rules), [&](const WholeFile& file) {
            return workbook.Make(file.Name(), sheet.name, sheet.title, columns);
          });
    case TableForm::Kind::kDatabase: {
      WholeFileRules file_only = rules;
      file_only.standard_output = false;
      return std::make_unique<WholeTable>(
          WholeFile::Open(form.file.string(), file_only), [&](const WholeFile& file) {
            return std::make_unique<DatabaseWriter>(file.fd(), sheet.name, columns, sheet.numbered);
          });
    }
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
