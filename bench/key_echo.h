#pragma once

#include <cstdint>

namespace rollbook::bench {

// Types `keys` keys at a prompt (a letter and Backspace in turn, so the answer never grows)
// and Enter, through the console with a display that only takes note of each update. Returns
// how many times the display was brought up to date.
std::int64_t TypeAtPrompt(int keys);

}  // namespace rollbook::bench
