#pragma once

#include <filesystem>

#include "console/console.h"
#include "labels/label_gap.h"
#include "labels/label_spacing.h"
#include "userfile/user_record.h"

namespace rollbook {

// The mailing label of one member: the leading parts of the fields exactly as stored, fill
// bytes included, so that every piece starts at the same character on every label.
LabelLines MailingLabel(const UserRecord& record);

// Asks for a range of security levels (0 aborts) and prints a label, each followed by the
// label gap, for every member within it.
void SecurityLabels(Console& console, const std::filesystem::path& user_file,
                    LabelSpacing& spacing);

}  // namespace rollbook
