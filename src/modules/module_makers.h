#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sheets/sheet_drawing.h"
#include "tabular/table.h"

namespace rollbook {

// The file names of the program's modules, in its folder of modules (the program's own, given
// by the build).
inline constexpr const char* kWorkbookModule = "rollbook-workbook.so";
inline constexpr const char* kPdfModule = "rollbook-pdf.so";

// Workbooks made by the workbook module, loaded when the first is made. A module that cannot
// be loaded fails as "workbook output" with the reason.
class ModuleWorkbookMaker final : public WorkbookMaker {
 public:
  explicit ModuleWorkbookMaker(std::string file) : file_(std::move(file)) {}

  std::unique_ptr<TableWriter> Make(const std::filesystem::path& target,
                                    std::string_view sheet_name,
                                    std::span<const Column> columns) const override;

 private:
  std::string file_;
};

// Label sheets drawn by the PDF module, loaded when the drawing is readied. A module that
// cannot be loaded fails as "PDF output" with the reason.
class ModuleSheetMaker final : public SheetMaker {
 public:
  explicit ModuleSheetMaker(std::string file) : file_(std::move(file)) {}

  std::unique_ptr<SheetDrawer> Ready() const override;

 private:
  std::string file_;
};

}  // namespace rollbook
