#include "labels/label_gap.h"

namespace rollbook {

void LabelGap(Console& console, const RunState& state) {
  if (state.label_spacing < 1 || state.label_spacing > kMostLabelSpacing) return;
  for (int line = 0; line < state.label_spacing; ++line) PrinterLine(console, "");
}

}  // namespace rollbook
