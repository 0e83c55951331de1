#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "tabular/table.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace rollbook {

// A table as a workbook of one worksheet, for people to open in a spreadsheet: text as string
// cells (never a formula, and 01234 keeps its zeros), numbers as number cells, the column names
// in a bold row frozen at the top with an autofilter over the table, each column as wide as
// its values. The workbook is written whole or not at all: it is built in a folder of its own
// beside the target and renamed over it by Finish, and a writer that does not finish removes
// what it built. Failures throw Failure naming the target.
class WorkbookWriter : public TableWriter {
 public:
  // Rows a worksheet holds, the row of the column names included.
  static constexpr std::uint32_t kMostRows = 1048576;

  WorkbookWriter(std::filesystem::path target, std::string_view worksheet_name,
                 std::span<const Column> columns);
  ~WorkbookWriter() override;
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  void Row(std::span<const Cell> cells) override;
  void Finish() override;

 private:
  [[noreturn]] void Fail(std::string reason) const;
  // Fails for an error of the workbook library.
  void Check(int error) const;
  void Start(std::string_view worksheet_name);
  void WriteHeader(std::span<const Column> columns);
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path folder_;  // the folder of its own, beside the target
  std::filesystem::path built_;   // the workbook in it
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* worksheet_ = nullptr;
  std::uint16_t column_count_ = 0;
  std::uint32_t next_row_ = 0;
  std::string text_;  // a cell's text ended by NUL
};

// Workbooks written by WorkbookWriter, linked into the program that uses it.
class LinkedWorkbookMaker final : public WorkbookMaker {
 public:
  std::unique_ptr<TableWriter> Make(const std::filesystem::path& target,
                                    std::string_view worksheet_name,
                                    std::span<const Column> columns) const override;
};

}  // namespace rollbook
