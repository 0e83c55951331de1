#pragma once

#include <filesystem>

#include "console/console.h"

namespace rollbook {

// The program's main line: start-up check, title, main menu, and every way of ending. Returns
// the process exit status.
int RunProgram(Console& console, const std::filesystem::path& user_file);

}  // namespace rollbook
