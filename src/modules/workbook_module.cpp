// The workbook module: the program's workbooks, written with libxlsxwriter.
#include "modules/module_table.h"
#include "tabular/workbook_writer.h"

namespace {

const rollbook::LinkedWorkbookMaker kMaker;
const rollbook::ModuleTable kTable{rollbook::kModuleSeam, rollbook::kModuleBuild, &kMaker, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const rollbook::ModuleTable*
rollbook_module_table() {
  return &kTable;
}
