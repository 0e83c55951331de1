// The modules the loader must refuse, one for each of FIXTURE_NO_ENTRY, FIXTURE_OTHER_SEAM and
// FIXTURE_OTHER_BUILD.
#include "modules/module_table.h"

#if defined(FIXTURE_NO_ENTRY)

extern "C" int rollbook_something_else() { return 0; }

#else

namespace {

#if defined(FIXTURE_OTHER_SEAM)
const rollbook::ModuleTable kTable{rollbook::kModuleSeam + 1, rollbook::kModuleBuild, nullptr,
                                   nullptr};
#else
const rollbook::ModuleTable kTable{rollbook::kModuleSeam, "0.9 of another build", nullptr, nullptr};
#endif

}  // namespace

extern "C" const rollbook::ModuleTable* rollbook_module_table() { return &kTable; }

#endif
