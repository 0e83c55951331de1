#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "labels/label_gap.h"
#include "labels/label_spacing.h"

namespace rollbook {

// The spacing the operator's answer stands for: 0 (Enter alone) and anything above 6 give
// the default of 3; negative answers are kept and give no empty lines.
std::int16_t AcceptedSpacing(std::int16_t answer);

// The printed part of the templates as one run of printing: two templates separated by the
// label gap. The menus and the command line print them through this alone.
void PrintLabelTemplates(Console& console, const LabelSpacing& spacing);

// Asks for the label spacing, then prints two templates separated by the label gap.
void LabelTemplates(Console& console, LabelSpacing& spacing);

}  // namespace rollbook
