#pragma once

#include <filesystem>

#include "console/console.h"

namespace rollbook {

// The menu of the twelve printed reports; returns on choice 13.
void ReportMenu(Console& console, const std::filesystem::path& user_file);

}  // namespace rollbook
