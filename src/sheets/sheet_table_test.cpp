/*
 * Guards the sheet table's numbers and the functions that read them. The geometry is checked
 * twice, by a symmetry rule applied to each sheet and by worked positions in points for single
 * sheets. The remaining tests pin the printed list, the choice of a sheet by name or custom
 * description, and the number format that the list relies on.
 */
#include "sheets/sheet_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rollbook {
namespace {

// A hundredth of a millimetre in points, about 0.028; the tolerances below are multiples of it.
constexpr double kHundredthMillimetre = 72 / 2540.0;

// The printed sheets are laid out symmetrically: the margin right of the last column is the
// left margin, the one below the last row the top margin, and the labels neither overlap nor
// leave the page. A wrong number in the table breaks one of these.
TEST(SheetTable, EverySheetIsSymmetricOnItsPage) {
  for (const Sheet& sheet : SheetTable()) {
    SCOPED_TRACE(std::string(sheet.name));
    const Rectangle page = PageRectangle(sheet);
    const Rectangle first = CellRectangle(sheet, 0);
    const Rectangle last = CellRectangle(sheet, CellCount(sheet) - 1);
    // The wider tolerance of 0.1 mm is needed for L7160: 210 - (7.25 + 2 x 66.04 + 63.5) leaves
    // 7.17 mm on the right against 7.25 on the left.
    EXPECT_NEAR(page.width - (last.x + last.width), first.x, 10 * kHundredthMillimetre);
    EXPECT_NEAR(page.height - (last.y + last.height), first.y, kHundredthMillimetre);
    EXPECT_GE(sheet.pitch_across, sheet.label_width);
    EXPECT_GE(sheet.pitch_down, sheet.label_height);
    // With a single label, first and last would be the same cell and the margins would say nothing
    // about the pitch.
    EXPECT_GT(CellCount(sheet), 1);
  }
}

// The 5160 measures times 72: left 0.1875 in is 13.5, top 0.5 in is 36, the pitches are 198 and
// 72, and the label is 189 by 72. Cell 3 starts the second row, and cell 29 is column 2 of row 9.
TEST(SheetTable, CellsRunRowByRowInPoints) {
  const auto chosen = ChooseSheet("5160");
  ASSERT_TRUE(std::holds_alternative<Sheet>(chosen));
  const Sheet& sheet = std::get<Sheet>(chosen);
  struct Case {
    int cell;
    double x, y;
  };
  for (const Case& c : {Case{0, 13.5, 36}, Case{2, 13.5 + 2 * 198, 36}, Case{3, 13.5, 108},
                        Case{4, 13.5 + 198, 108}, Case{29, 13.5 + 2 * 198, 36 + 9 * 72}}) {
    SCOPED_TRACE(c.cell);
    const Rectangle cell = CellRectangle(sheet, c.cell);
    EXPECT_DOUBLE_EQ(cell.x, c.x);
    EXPECT_DOUBLE_EQ(cell.y, c.y);
    EXPECT_DOUBLE_EQ(cell.width, 189);
    EXPECT_DOUBLE_EQ(cell.height, 72);
  }
  EXPECT_DOUBLE_EQ(PageRectangle(sheet).width, 612);
  EXPECT_DOUBLE_EQ(PageRectangle(sheet).height, 792);
}

// The page is 210 by 297 mm, each times 72 / 25.4. Cell 1 is in the first row, so its x is the
// left margin plus one pitch.
TEST(SheetTable, A4InPoints) {
  const Sheet sheet = std::get<Sheet>(ChooseSheet("L7163"));
  EXPECT_NEAR(PageRectangle(sheet).width, 595.276, 0.001);
  EXPECT_NEAR(PageRectangle(sheet).height, 841.890, 0.001);
  const Rectangle second = CellRectangle(sheet, 1);
  EXPECT_NEAR(second.x, (4.65 + 101.6) * 72 / 25.4, 1e-9);
  EXPECT_NEAR(second.width, 99.1 * 72 / 25.4, 1e-9);
}

// The whole text is compared, so a sheet added to the table or a longer entry that widens a column
// changes what is expected here.
TEST(SheetTable, ListShowsEverySheetWithItsMeasures) {
  EXPECT_EQ(SheetList(),
            "Sheet  Page       Labels       Label size      Top, left margin  Pitch across, down\n"
            "5160   US Letter  3 x 10 = 30  2.625 x 1 in    0.5, 0.1875 in    2.75, 1 in\n"
            "5161   US Letter  2 x 10 = 20  4 x 1 in        0.5, 0.15625 in   4.1875, 1 in\n"
            "5163   US Letter  2 x 5 = 10   4 x 2 in        0.5, 0.15625 in   4.1875, 2 in\n"
            "L7160  A4         3 x 7 = 21   63.5 x 38.1 mm  15.15, 7.25 mm    66.04, 38.1 mm\n"
            "L7163  A4         2 x 7 = 14   99.1 x 38.1 mm  15.15, 4.65 mm    101.6, 38.1 mm\n");
}

TEST(SheetTable, ChoosesByExactNameOrRefusesWithTheNames) {
  for (const Sheet& sheet : SheetTable()) {
    const auto chosen = ChooseSheet(sheet.name);
    ASSERT_TRUE(std::holds_alternative<Sheet>(chosen));
    EXPECT_EQ(std::get<Sheet>(chosen).name, sheet.name);
  }
  // One name each for wrong case, a trailing blank, no name at all, and the custom prefix without
  // its colon.
  for (const std::string_view wrong : {"l7160", "5160 ", "", "custom"}) {
    const auto chosen = ChooseSheet(wrong);
    ASSERT_TRUE(std::holds_alternative<SheetRefusal>(chosen)) << wrong;
    EXPECT_EQ(std::get<SheetRefusal>(chosen).message,
              "unknown sheet '" + std::string(wrong) +
                  "' (the sheets: 5160, 5161, 5163, L7160, L7163, or custom:...)");
  }
  // Two labels of 105 mm and eight of 37.125 mm fill the A4 page exactly. The refusal streamed
  // after the assertion is read only if the assertion fails, so std::get does not throw on
  // success.
  const auto custom = ChooseSheet("custom:page=a4,grid=2x8,label=105x37.125mm");
  ASSERT_TRUE(std::holds_alternative<Sheet>(custom)) << std::get<SheetRefusal>(custom).message;
  EXPECT_EQ(std::get<Sheet>(custom).name, "custom");
  const auto refused = ChooseSheet("custom:page=a5,grid=1x1,label=1x1in");
  ASSERT_TRUE(std::holds_alternative<SheetRefusal>(refused));
  // The custom parser's message comes through ChooseSheet unchanged, with no list of the table's
  // names added.
  EXPECT_TRUE(std::get<SheetRefusal>(refused).message.starts_with("custom sheet: 'page'"));
}

TEST(Decimal, ShortestForm) {
  EXPECT_EQ(Decimal(2.625), "2.625");
  EXPECT_EQ(Decimal(1), "1");
  EXPECT_EQ(Decimal(66.04), "66.04");
  EXPECT_EQ(Decimal(0.15625), "0.15625");
}

}  // namespace
}  // namespace rollbook
