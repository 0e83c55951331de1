/*
 * Checks the cursor and scrolling rules of the screen model: the late wrap after column 80, the
 * 24-row window and the whole-screen scroll.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

namespace rollbook {
namespace {

TEST(ScreenModel, DeferredWrapAndScrollingWindow) {
  Screen screen;
  for (int i = 0; i < 80; ++i) screen.Put('a');
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 81);
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 2) << "80 characters and a line end leave no empty row";
  // Eighty characters fill row 2; the 81st wraps to row 3 and leaves the cursor at column 2.
  for (int i = 0; i < 81; ++i) screen.Put('b');
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 2);

  Screen scrolling;
  scrolling.Locate(24, 1);
  scrolling.Put('x');
  scrolling.Locate(25, 1);
  scrolling.Put('z');
  // The line end must come from row 24, since on row 25 it would scroll all 25 rows and move the
  // z.
  scrolling.Locate(24, 2);
  scrolling.LineEnd();
  EXPECT_EQ(scrolling.row(), 24);
  EXPECT_EQ(scrolling.RowText(23), "x") << "rows 2 to 24 moved up";
  EXPECT_EQ(scrolling.RowText(24), "");
  EXPECT_EQ(scrolling.RowText(25), "z") << "row 25 stays outside the window";
}

TEST(ScreenModel, StopOutputScrollsTheWholeScreen) {
  Screen screen;
  screen.Locate(1, 1);
  screen.Put('t');
  screen.Locate(24, 1);
  screen.set_whole_screen_scroll(true);
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 25);
  screen.Put('m');
  // The first line end only moved to row 25; this one scrolls, lifting m to row 24.
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.RowText(24), "m");
  EXPECT_EQ(screen.RowText(1), "") << "row 1 scrolled off";
}

}  // namespace
}  // namespace rollbook
