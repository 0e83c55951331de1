/*
 * Builds indented and empty screen lines from the console's own print calls.
 */
#include "console/whole_lines.h"

namespace rollbook {

void LineAt(Console& console, int column, std::string_view text) {
  console.TabTo(column);
  console.PrintText("", Ending::kKeepLine);
  console.PrintText(text);
}

void EmptyLine(Console& console) { console.PrintText(""); }

}  // namespace rollbook
