#pragma once

#include <cstdint>

#include "sheets/sheet_drawing.h"
#include "tabular/table.h"

namespace rollbook {

// The outputs that need libraries the rest of the program does not, a workbook (libxlsxwriter)
// and a sheet's PDF (cairo and fontconfig), come as modules of the program's own, loaded when a
// command needs one: the program starts without those libraries. A module is a shared object
// whose one exported symbol, kModuleEntry, is a function returning its ModuleTable.

// The name of the entry function of a module.
inline constexpr const char* kModuleEntry = "rollbook_module_table";

// Raised whenever the table or what it points to changes in a way a module built before the
// change does not follow.
inline constexpr std::uint32_t kModuleSeam = 1;

// What a module offers. `seam` and `build` come first and keep their places through every
// change, so that a module of another build can be told from the program's own before anything
// else of the table is read.
struct ModuleTable {
  std::uint32_t seam = kModuleSeam;
  // The build the module belongs to (kModuleBuild); the program uses modules of its own build
  // only, whose copies of the program's classes are the same as its own.
  const char* build = nullptr;
  // What the module makes: one of the two, the other null.
  const WorkbookMaker* workbook = nullptr;
  const SheetMaker* sheets = nullptr;
};

using ModuleEntry = const ModuleTable* (*)();

// The build of this program and its modules: the program's version, the compiler, the
// sanitizers and a digest of the headers of the seam, compiled in by the build.
inline constexpr const char* kModuleBuild = ROLLBOOK_MODULE_BUILD;

}  // namespace rollbook
