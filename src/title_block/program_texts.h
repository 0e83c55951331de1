#pragma once

#include <string_view>

namespace rollbook {

// The fixed texts that recur on several screens.
inline constexpr std::string_view kMakerLine = "Ardolin Software Development";
inline constexpr std::string_view kCopyrightLine = "Copyright (C) 2026  All Rights Reserved";
inline constexpr std::string_view kFullTitle = "THE GAP(R) BBS ROLLBOOKMANAGER";
inline constexpr std::string_view kShortTitle = "ROLLBOOKMANAGER";
inline constexpr std::string_view kVersion = "v1.0c";
inline constexpr std::string_view kAuthorName = "Marten R. Ellery";
// The author credit line of the main menu.
inline constexpr std::string_view kAuthorCredit = "by Marten R. Ellery";
static_assert(kAuthorCredit.ends_with(kAuthorName), "the credit names the author");

}  // namespace rollbook
