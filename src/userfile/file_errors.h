#pragma once

#include <string>

namespace rollbook {

// The stop message for a failure of the system to open (or create, or look at) the user file,
// from the error number the system reported.
std::string OpenFailureMessage(int error);

// The stop message for a failure of the system to read the open user file.
std::string ReadFailureMessage(int error);

}  // namespace rollbook
