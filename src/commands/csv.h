#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rollbook {

// A text field of the user file as CSV text: code page 437 decoded to UTF-8, NUL and the other
// control bytes left out, trailing blanks dropped.
std::string CsvText(std::string_view field);

// One CSV record (RFC 4180): the fields joined by commas, a field holding a comma or a quote
// put in quotes with its quotes doubled, ended by CR LF.
std::string CsvRecord(std::span<const std::string> fields);

}  // namespace rollbook
