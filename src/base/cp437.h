#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rollbook {

// The Unicode character that shows a code page 437 byte on a modern terminal.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte of a typed character; nullopt when the code page has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// Printer bytes as UTF-8 text, for a printer that formats text itself: bytes 80 to FF become
// their characters, NUL bytes are dropped (a line printer prints nothing for them), and the
// other bytes below 80, control bytes included, stay as they are.
std::string PrinterTextAsUtf8(std::string_view bytes);

// A text field of the user file as UTF-8 text, for files and pages that other programs read:
// NUL and the other control bytes left out, the trailing blanks dropped, the rest decoded. A
// view of the field itself, its trailing blanks cut, where it is printable ASCII (as nearly
// every field is), else of `decoded`, which then holds the text.
std::string_view FieldAsUtf8(std::string_view field, std::string& decoded);

}  // namespace rollbook
