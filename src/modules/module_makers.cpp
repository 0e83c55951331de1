/*
 * Forwards the program's maker calls to the makers inside loaded modules: each call loads the
 * module by its stored path, picks one pointer from its table and passes the arguments on.
 */
#include "modules/module_makers.h"

#include "base/failure.h"
#include "modules/module_loader.h"

namespace rollbook {

namespace {

// The maker of `file`'s table that `offered` picks, with failures to load named `subject`.
template <typename Maker>
const Maker& Offered(const std::string& file, const Maker* ModuleTable::*offered,
                     const char* subject) {
  try {
    const Maker* maker = LoadModule(file).*offered;
    if (maker == nullptr) throw Failure(file + ": a module of another output");
    return *maker;
  } catch (Failure& failure) {
    // Caught by reference and rethrown with a bare throw, the Failure keeps its reason and gains
    // only the subject. Failures of the maker's own work happen outside this try and keep theirs.
    failure.set_subject(subject);
    throw;
  }
}

}  // namespace

std::unique_ptr<TableWriter> ModuleWorkbookMaker::Make(const std::filesystem::path& target,
                                                       std::string_view sheet_name,
                                                       std::span<const Column> columns) const {
  return Offered(file_, &ModuleTable::workbook, "workbook output")
      .Make(target, sheet_name, columns);
}

std::unique_ptr<SheetDrawer> ModuleSheetMaker::Ready() const {
  return Offered(file_, &ModuleTable::sheets, "PDF output").Ready();
}

}  // namespace rollbook
