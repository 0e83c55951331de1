#pragma once

#include <filesystem>

#include "console/console.h"
#include "screen_parts/run_state.h"

namespace rollbook {

// The home screen and outermost loop; the program ends inside it, through QuitScreen.
[[noreturn]] void MainMenu(Console& console, const std::filesystem::path& user_file,
                           RunState& state);

// The author credit line of the main menu.
inline constexpr std::string_view kAuthorCredit = "by Marten R. Ellery";

}  // namespace rollbook
