#pragma once

#include <string>

namespace rollbook {

// The UTF-8 bytes of one code point.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace rollbook
