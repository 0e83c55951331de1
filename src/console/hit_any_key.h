#pragma once

#include "console/console.h"

namespace rollbook {

// The program's key wait: two empty lines, "< hit any key to continue >" at column 27, then one
// key, which is consumed.
void HitAnyKey(Console& console);

}  // namespace rollbook
