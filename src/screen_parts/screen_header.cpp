/*
 * Composes the header block from two small helpers that each end the row they print. One clear and
 * seven such rows therefore leave the cursor on row 8; adding a row here moves whatever the caller
 * prints next.
 */
#include "screen_parts/screen_header.h"

namespace rollbook {

namespace {
constexpr std::string_view kShortTitle = "ROLLBOOKMANAGER";
}  // namespace

void LineAt(Console& console, int column, std::string_view text) {
  console.TabTo(column);
  console.PrintText("", Ending::kKeepLine);
  console.PrintText(text);
}

void EmptyLine(Console& console) { console.PrintText(""); }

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
