#pragma once

#include <filesystem>

#include "console/console.h"

namespace rollbook {

// Makes sure the user file holds at least one byte and shows its record count; a missing or
// empty file ends the program after its message.
void StartupCheck(Console& console, const std::filesystem::path& user_file);

// The title, shown for five seconds.
void TitleScreen(Console& console);

}  // namespace rollbook
