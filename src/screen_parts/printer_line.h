#pragma once

#include <string_view>

#include "console/console.h"

namespace rollbook {

// One printer line as one print statement; the line is ended after the text.
void PrinterLine(Console& console, std::string_view text);

}  // namespace rollbook
