#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Golden screens: the text of the 80x25 screen as Screen::Render and the terminal emulator of
// the end-to-end tests give it (each row ended by '\n', trailing blanks cut), written out from
// the texts a person reads on it.

namespace rollbook::test_support {

// `text` standing at `column` (from 1) of an otherwise empty row.
std::string At(int column, std::string_view text);

// One row of a golden screen: its number (from 1) and its text from column 1.
struct GoldenRow {
  int row;
  std::string text;
};
using GoldenRows = std::vector<GoldenRow>;

// The screen of `height` rows holding `rows`, every other row empty; of two entries for the
// same row the later one stands.
std::string ScreenOf(const GoldenRows& rows, int height = 25);

// The header block that opens the menus and prompt screens (rows 2 to 6), then `rows`.
GoldenRows UnderHeader(const GoldenRows& rows);

// The title screen shown between the start-up check and the main menu.
GoldenRows TitleRows();
// The main menu, `typed` standing after its prompt.
GoldenRows MainMenuRows(std::string_view typed = "");
// The report menu, `typed` standing after its prompt.
GoldenRows ReportMenuRows(std::string_view typed = "");

// The instructions screen as it stands while its key wait runs.
std::string_view InstructionsGolden();

// The screens compared row by row; on a difference the message shows each row that differs,
// expected above actual, then the whole actual screen.
::testing::AssertionResult SameScreen(std::string_view expected, std::string_view actual);

// Screen text framed for a failure message.
std::string Framed(std::string_view text);

}  // namespace rollbook::test_support
