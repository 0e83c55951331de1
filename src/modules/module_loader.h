#pragma once

#include <string>

#include "modules/module_table.h"

namespace rollbook {

// The table of the module `file` (a path) of this program's build, loaded with dlopen. The
// module stays loaded until the program ends, as what it makes
// (objects, exceptions) may outlive any owner. Throws Failure saying why when the file is
// missing, is no module, has no entry or is of another build; the caller names the subject.
const ModuleTable& LoadModule(const std::string& file);

}  // namespace rollbook
