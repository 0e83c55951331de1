/*
 * Draws the shared title block as seven whole lines after a clear, which is what puts the cursor
 * on row 8.
 */
#include "title_block/title_block.h"

#include "console/whole_lines.h"
#include "title_block/program_texts.h"

namespace rollbook {

void ScreenHeader(Console& console) {
  console.ClearScreen();
  EmptyLine(console);
  LineAt(console, 27, kMakerLine);
  LineAt(console, 27, kCopyrightLine);
  EmptyLine(console);
  LineAt(console, 34, kShortTitle);
  LineAt(console, 39, kVersion);
  EmptyLine(console);
}

}  // namespace rollbook
