// The PDF module: the label sheets, drawn with cairo in the font that fontconfig finds.
#include "modules/module_table.h"
#include "sheet_pdf/sheet_pdf.h"

namespace {

const rollbook::LinkedSheetMaker kMaker;
const rollbook::ModuleTable kTable{rollbook::kModuleSeam, rollbook::kModuleBuild, nullptr, &kMaker};

}  // namespace

extern "C" __attribute__((visibility("default"))) const rollbook::ModuleTable*
rollbook_module_table() {
  return &kTable;
}
