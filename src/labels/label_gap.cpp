/*
 * Prints spacing.lines empty printer lines; zero or a negative number prints none.
 */
#include "labels/label_gap.h"

namespace rollbook {

void LabelGap(Console& console, const LabelSpacing& spacing) {
  for (int line = 0; line < spacing.lines; ++line) PrinterLine(console, "");
}

}  // namespace rollbook
