/*
 * Sends one text to the printer, choosing the printer before the print call.
 */
#include "screen_parts/printer_line.h"

namespace rollbook {

void PrinterLine(Console& console, std::string_view text) {
  console.ToPrinter();
  console.PrintText(text);
}

}  // namespace rollbook
