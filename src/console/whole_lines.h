#pragma once

#include <string_view>

#include "console/console.h"

namespace rollbook {

// A screen line whose text starts at `column` of an empty row.
void LineAt(Console& console, int column, std::string_view text);
// An empty screen line.
void EmptyLine(Console& console);
// One printer line as one print statement; the line is ended after the text. Inline: the
// label runs print six of these a member.
inline void PrinterLine(Console& console, std::string_view text) {
  console.ToPrinter();
  console.PrintText(text);
}

}  // namespace rollbook
