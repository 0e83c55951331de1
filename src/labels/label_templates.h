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

// Asks for the label spacing, then prints two templates separated by the label gap.
void LabelTemplates(Console& console, LabelSpacing& spacing);

}  // namespace rollbook
