#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/whole_lines.h"
#include "labels/label_spacing.h"

namespace rollbook {

// The label spacing a label run or an unusable answer falls back to.
inline constexpr std::int16_t kDefaultLabelSpacing = 3;
// The most empty lines between two labels; a larger spacing gives none.
inline constexpr std::int16_t kMostLabelSpacing = 6;
// How long the screen waits after the labels were handed to the printer.
inline constexpr int kLabelDelaySeconds = 8;

// The three lines of a label on the printer.
template <typename Lines>
void PrintLabel(Console& console, const Lines& label) {
  for (const auto& line : label) PrinterLine(console, line);
}

// The empty printer lines after a label: as many as the label spacing when it is 1 to 6,
// none for any other value.
void LabelGap(Console& console, const LabelSpacing& spacing);

}  // namespace rollbook
