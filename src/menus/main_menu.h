#pragma once

#include <filesystem>

#include "console/console.h"
#include "labels/label_spacing.h"

namespace rollbook {

// The home screen and outermost loop; the program ends inside it, through QuitScreen.
[[noreturn]] void MainMenu(Console& console, const std::filesystem::path& user_file,
                           LabelSpacing& spacing);

}  // namespace rollbook
