#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "commands/member_sheet.h"
#include "printer/whole_file.h"
#include "tabular/table.h"
#include "userfile/user_record.h"

namespace rollbook {

// The form of a table of members: CSV or JSON Lines to standard output, or a workbook or a
// database file.
struct TableForm {
  enum class Kind { kCsv, kJsonLines, kWorkbook, kDatabase };
  Kind kind = Kind::kCsv;
  std::filesystem::path file;  // kWorkbook, kDatabase: the file written
};

// A table of members being written in its form, one member at a time; a workbook by what
// `workbook` makes, a workbook or a database as a whole file of `rules` (WholeFile; a database
// never to standard output).
class MemberTable {
 public:
  MemberTable(MemberSheet sheet, const TableForm& form, const WorkbookMaker& workbook,
              const WholeFileRules& rules, const ByteSink& write);

  // One member's row; `number` is its place in the file where the sheet numbers its rows.
  void Add(const UserRecord& record, std::int64_t number = 0);
  // After the last member: the table is complete (a workbook is in place).
  void Finish() { writer_->Finish(); }

 private:
  MemberSheet sheet_;
  std::vector<Column> columns_;
  std::unique_ptr<TableWriter> writer_;
  MemberRow row_;
};

}  // namespace rollbook
