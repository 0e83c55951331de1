#pragma once

#include <filesystem>

#include "console/console.h"
#include "screen_parts/run_state.h"

namespace rollbook {

// The labels menu: templates for alignment, labels by security level, return.
void LabelsMenu(Console& console, const std::filesystem::path& user_file, RunState& state);

}  // namespace rollbook
