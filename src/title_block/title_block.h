#pragma once

#include "console/console.h"

namespace rollbook {

// Clears the screen and draws the title block that opens the menus and prompts; the cursor
// is left at row 8, column 1.
void ScreenHeader(Console& console);

}  // namespace rollbook
