#pragma once

#include <string_view>

#include "console/console.h"

namespace rollbook {

// The texts that recur on several screens.
inline constexpr std::string_view kMakerLine = "Ardolin Software Development";
inline constexpr std::string_view kCopyrightLine = "Copyright (C) 2026  All Rights Reserved";
inline constexpr std::string_view kFullTitle = "THE GAP(R) BBS ROLLBOOKMANAGER";
inline constexpr std::string_view kVersion = "v1.0c";

// A screen line whose text starts at `column` of an empty row.
void LineAt(Console& console, int column, std::string_view text);
// An empty line.
void EmptyLine(Console& console);

// Clears the screen and draws the header block of the menus and prompt screens; the cursor
// is left at row 8, column 1.
void ScreenHeader(Console& console);

}  // namespace rollbook
