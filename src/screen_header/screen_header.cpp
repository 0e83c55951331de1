/*
 * Prints seven rows on a cleared screen, each call ending its own row, so the next print starts on
 * row 8.
 */
#include "screen_header/screen_header.h"

#include "console/whole_lines.h"
#include "screen_header/program_texts.h"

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
