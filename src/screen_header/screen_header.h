#pragma once

#include "console/console.h"

namespace rollbook {

// Clears the screen and draws the header block of the menus and prompt screens; the cursor
// is left at row 8, column 1.
void ScreenHeader(Console& console);

}  // namespace rollbook
