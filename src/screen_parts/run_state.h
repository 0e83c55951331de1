#pragma once

#include <cstdint>

namespace rollbook {

// What outlives a menu choice for the whole run of the program.
struct RunState {
  // The number of empty printer lines after a label; 0 until the templates or a label run set it.
  std::int16_t label_spacing = 0;
};

}  // namespace rollbook
