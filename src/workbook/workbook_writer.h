#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tabular/table.h"
#include "workbook/workbook_check.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace rollbook {

// A table as a workbook of one worksheet, for people to open in a spreadsheet: text as string
// cells (never a formula, and 01234 keeps its zeros), numbers as number cells, the column names
// in a bold row frozen at the top with an autofilter over the table, each column as wide as
// its values; printed, landscape and one page wide, the row of names on every page, `title` at
// the top of each page and its number at the foot. The workbook is written into `file`, a name the caller has made for it (a whole
// file that takes its target's name only once the workbook is finished); Finish reads it back
// and fails unless every worksheet is whole and holds every row handed over, as the library
// does not see every failed write of its temporary files. Failures throw Failure with the
// reason; the caller names the target.
class WorkbookWriter : public TableWriter {
 public:
  // Rows a worksheet holds, the row of the column names included.
  static constexpr std::uint32_t kMostRows = 1048576;
  // Descriptors free at the start: the library's file of the rows, the user file read
  // meanwhile, and at the closing (without the user file) the zip file and one temporary file
  // at a time. Without them the library would fail with lines of its own on standard error.
  static constexpr int kDescriptorsToStart = 3;
  static constexpr int kDescriptorsToClose = 2;

  WorkbookWriter(std::string file, std::string_view worksheet_name, std::string_view title,
                 std::span<const Column> columns);
  ~WorkbookWriter() override;
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  void Row(std::span<const Cell> cells) override;
  void Finish() override;

 private:
  // Fails for an error of the workbook library.
  void Check(int error) const;
  void Start(std::string_view worksheet_name);
  void WriteHeader(std::span<const Column> columns);
  void SetUpPages(std::string_view title);

  std::string file_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* worksheet_ = nullptr;
  std::uint16_t column_count_ = 0;
  std::uint32_t next_row_ = 0;
  std::string text_;  // a cell's text ended by NUL
  // The rows with a cell written, which the worksheet holds.
  SheetRows written_;
};

// Workbooks written by WorkbookWriter.
class LinkedWorkbookMaker final : public WorkbookMaker {
 public:
  std::unique_ptr<TableWriter> Make(const std::string& file, std::string_view worksheet_name,
                                    std::string_view title,
                                    std::span<const Column> columns) const override;
};

}  // namespace rollbook
