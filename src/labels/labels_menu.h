#pragma once

#include <filesystem>

#include "console/console.h"
#include "labels/label_spacing.h"

namespace rollbook {

// The labels menu: templates for alignment, labels by security level, return.
void LabelsMenu(Console& console, const std::filesystem::path& user_file, LabelSpacing& spacing);

}  // namespace rollbook
