#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "test_support/end_to_end/vterm_harness.h"
#include "test_support/golden_screen.h"

// The steps and checks every end-to-end test of the program shares.

namespace rollbook::test_support {

// Start-up message and title, each cut short with a key, to the main menu prompt. The first
// key stays in the type-ahead through the title pause, which only a key pressed during it cuts
// short; the menu prompt then takes both as empty answers and draws the menu again.
void ToMainMenu(VtermSession& session);

// Presses Esc alone: the next key comes after the Esc delay, so that the program does not take
// the two for Alt with that key.
void PressEscape(VtermSession& session);

// Presses a key until the program ends: the stop's key prompt lets in, then throws away, the
// keys typed in its first moments.
std::optional<ProgramExit> PressKeysUntilExit(VtermSession& session);

// The program ended by itself with this status.
void ExpectExit(const std::optional<ProgramExit>& end, int code);

// Whether `needle` shows on the screen `text`, also where the end of a row cut it: a line
// longer than the terminal breaks at any blank, so blanks and row breaks are left out on both
// sides.
bool ShowsAnywhere(std::string text, std::string needle);

// Terminal modes as they were before the program started, and the normal screen.
void ExpectTerminalRestored(const VtermSession& session);

}  // namespace rollbook::test_support
