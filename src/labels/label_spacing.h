#pragma once

#include <cstdint>

namespace rollbook {

// The number of empty printer lines after a label: the one value that outlives a menu choice,
// kept for the whole run of the program. 0 until the templates or a label run set it.
struct LabelSpacing {
  std::int16_t lines = 0;
};

}  // namespace rollbook
