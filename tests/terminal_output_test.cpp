// How many bytes the program sends to the terminal to draw its menus and to echo a key,
// against the characters that visibly changed. A painter that redraws the whole screen for
// every change, or positions the cursor cell by cell, shows here long before anyone notices a
// slow terminal line.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::Framed;
using test_support::ToMainMenu;
using test_support::VtermSession;

constexpr int kRows = 25;
constexpr int kColumns = 80;

std::string OneMember() {
  return UserFileBytes({RecordBuilder().FirstName("ANNA").LastName("BERG").City("DULUTH")});
}

// The terminal's rows, each padded to the full width.
std::vector<std::string> Cells(const VtermSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) {
    std::string text = session.Row(row);
    text.resize(kColumns, ' ');
    rows.push_back(text);
  }
  return rows;
}

// The cells that changed: `drawn` show a new character, `blanked` were cleared.
struct Changes {
  std::size_t drawn = 0;
  std::size_t blanked = 0;
};

// Every row holds ASCII text only, so a byte is a cell.
Changes ChangedCells(const std::vector<std::string>& before,
                     const std::vector<std::string>& after) {
  Changes changes;
  for (std::size_t row = 0; row < before.size(); ++row) {
    for (std::size_t column = 0; column < before[row].size(); ++column) {
      if (before[row][column] == after[row][column]) continue;
      ++(after[row][column] == ' ' ? changes.blanked : changes.drawn);
    }
  }
  return changes;
}

// What one step cost on the terminal line.
struct Drawn {
  std::size_t bytes = 0;
  Changes cells;
};

// Sends `keys`, waits for `text` to show, lets the output settle, and measures it.
Drawn Measure(VtermSession& session, std::string_view keys, std::string_view text) {
  const std::vector<std::string> before = Cells(session);
  const std::size_t bytes_before = session.bytes_received();
  session.SendKeys(keys);
  EXPECT_TRUE(session.WaitForText(text)) << Framed(session.Text());
  session.Settle();
  return {session.bytes_received() - bytes_before, ChangedCells(before, Cells(session))};
}

TEST(TerminalOutputTest, MenusCostLittleMoreThanTheirTextAndAKeyOnlyItsEcho) {
  VtermSession session(kRows, kColumns, OneMember());
  ToMainMenu(session);

  const Drawn report_menu = Measure(session, "1\r", "Choose 1-13 >");
  const Drawn main_menu = Measure(session, "13\r", "Choose 1-7 >");
  const Drawn echo = Measure(session, "5", "Choose 1-7 > 5");

  struct Case {
    const char* name;
    Drawn drawn;
  };
  for (const Case& c : {Case{"report menu", report_menu}, Case{"main menu", main_menu}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.name << ": " << c.drawn.bytes << " bytes for " << c.drawn.cells.drawn
                 << " characters drawn and " << c.drawn.cells.blanked << " cells cleared");
    // Each menu puts hundreds of characters where the screen before it had others.
    EXPECT_GT(c.drawn.cells.drawn, 200u);
    // Every new character is sent; beyond that, a cursor move and a clear per row and the
    // attributes, not a cursor address per cell or a second copy of the screen.
    EXPECT_GE(c.drawn.bytes, c.drawn.cells.drawn);
    EXPECT_LT(c.drawn.bytes, c.drawn.cells.drawn + 25 * 16);
  }
  EXPECT_EQ(echo.cells.drawn, 1u) << Framed(session.Text());
  EXPECT_EQ(echo.cells.blanked, 0u) << Framed(session.Text());
  // The echoed character, perhaps with a cursor move: no repaint of the menu around it.
  EXPECT_LT(echo.bytes, 64u);
  EXPECT_LT(echo.bytes * 10, main_menu.bytes);
}

}  // namespace
}  // namespace rollbook
