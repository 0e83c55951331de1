#pragma once

#include <string>
#include <string_view>

namespace rollbook {

// `text` with its control bytes written as \n, \r, \t, \e or \xNN (and a backslash doubled),
// so that a line on standard error stays one line whatever a name or an argument holds.
std::string EscapedText(std::string_view text);

// Lines of text for standard error or a terminal with every control byte but their line ends
// escaped as EscapedText does (ESC as \e, BEL as \x07), and nothing else changed: no name,
// member's text or reason of the system's can send the terminal a sequence.
std::string EscapedLines(std::string_view text);

}  // namespace rollbook
