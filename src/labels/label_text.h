#pragma once

#include <array>
#include <string>

#include "userfile/user_record.h"

namespace rollbook {

// A member's mailing label as Unicode text, for a page laid out in a proportional font: the
// fields of kMailingLabel whole, not cut to the printer's widths, each as the CSV writes a
// field (code page 437 decoded, control bytes left out, trailing blanks dropped), those of a
// line joined by one blank. An empty field adds no blank.
std::array<std::string, 3> MailingLabelText(const UserRecord& record);

}  // namespace rollbook
