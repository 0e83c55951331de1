/*
 * Checks that ParseCustomSheet turns a description into the right layout and refuses bad ones in
 * exact words. Accepted descriptions go through Parsed, and their geometry is read back in points,
 * against a sheet of the table or against worked values. Refused ones are compared with the whole
 * message, so a change of wording in the parser has to be made here too.
 */
#include "sheets/custom_sheet.h"

#include <gtest/gtest.h>

#include "sheets/sheet_table.h"

namespace rollbook {
namespace {

constexpr double kPointsPerMillimetre = 72 / 25.4;

// A refusal is recorded as a non-fatal failure and an empty Sheet comes back, so the calling test
// runs on and its later checks may fail as well.
Sheet Parsed(std::string_view description) {
  auto parsed = ParseCustomSheet(description);
  if (auto* refusal = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << description << ": " << *refusal;
    return {};
  }
  return std::get<Sheet>(parsed);
}

// Compares in points, so the two sheets may state their measures in different units; 1e-9 leaves
// room for the rounding of the conversions.
void ExpectSameLayout(const Sheet& custom, const Sheet& known) {
  EXPECT_EQ(custom.across, known.across);
  EXPECT_EQ(custom.down, known.down);
  EXPECT_NEAR(PageRectangle(custom).width, PageRectangle(known).width, 1e-9);
  EXPECT_NEAR(PageRectangle(custom).height, PageRectangle(known).height, 1e-9);
  // Cell 0 shows the margins, cell 1 the pitch across and the last cell the pitch down: on 3x7
  // that is cell 20, in column 2 and row 6 counted from 0.
  for (const int cell : {0, 1, CellCount(known) - 1}) {
    const Rectangle a = CellRectangle(custom, cell);
    const Rectangle b = CellRectangle(known, cell);
    EXPECT_NEAR(a.x, b.x, 1e-9) << cell;
    EXPECT_NEAR(a.y, b.y, 1e-9) << cell;
    EXPECT_NEAR(a.width, b.width, 1e-9) << cell;
    EXPECT_NEAR(a.height, b.height, 1e-9) << cell;
  }
}

TEST(CustomSheet, DescribesATableSheetExactly) {
  ExpectSameLayout(
      Parsed("page=a4,grid=3x7,label=63.5x38.1mm,top=15.15mm,left=7.25mm,pitch=66.04x38.1mm"),
      std::get<Sheet>(ChooseSheet("L7160")));
  // Any order, a unit on each number of a pair, and points.
  ExpectSameLayout(Parsed("pitch=2.75inx1in,left=13.5pt,top=0.5in,label=2.625x1in,grid=3x10,"
                          "page=letter"),
                   std::get<Sheet>(ChooseSheet("5160")));
}

TEST(CustomSheet, MarginsDefaultToNoneAndPitchToTheLabel) {
  // Two labels of 105 mm fill the width and four of 74.25 mm the height, so the fit check has to
  // accept labels that end exactly on the page's edges. Cell 7 is in column 1 and row 3, its
  // corner at 105 mm and 222.75 mm.
  const Sheet sheet = Parsed("page=210x297mm,grid=2x4,label=105x74.25mm");
  EXPECT_EQ(sheet.name, "custom");
  EXPECT_EQ(sheet.page.name, "custom");
  const Rectangle last = CellRectangle(sheet, 7);
  EXPECT_NEAR(last.x, 105 * kPointsPerMillimetre, 1e-9);
  EXPECT_NEAR(last.y, 3 * 74.25 * kPointsPerMillimetre, 1e-9);
  EXPECT_NEAR(last.x + last.width, PageRectangle(sheet).width, 1e-9);
}

TEST(CustomSheet, RefusesNamingWhatIsWrong) {
  constexpr std::string_view kGood = "grid=3x7,label=63.5x38.1mm";
  struct Case {
    std::string description;
    std::string refusal;
  };
  const std::string pair_form = "WIDTHxHEIGHT with a unit (in, mm or pt) as 63.5x38.1mm";
  const std::string page_form = "letter, a4 or " + pair_form + ", at most 100in a side";
  const std::string label_form = pair_form + ", at least 0.1in a side";
  // Several cases miss a limit narrowly: left=15mm ends at 15 + 2 * 66.04 + 63.5 = 210.58 mm on a
  // 210 mm page, top=31mm at 31 + 7 * 38.1 = 297.7 mm on 297 mm, and 7pt is short of 0.1in, which
  // is 7.2pt. The 400 nines exceed what a double can hold. An unknown setting is reported ahead of
  // missing ones.
  const Case cases[] = {
      {"", "'page' is missing"},
      {"page=a4,label=63.5x38.1mm", "'grid' is missing"},
      {"page=a4,grid=3x7", "'label' is missing"},
      {"page=a4,grid=3x7,label=63.5x38.1mm,", "'' is not KEY=VALUE"},
      {"page=a4,grid", "'grid' is not KEY=VALUE"},
      {"page=a4,gird=3x7",
       "unknown setting 'gird' (the settings: page, grid, label, top, left, "
       "pitch)"},
      {"page=a4,page=letter", "'page' is given twice"},
      {"page=a5," + std::string(kGood), "'page' takes " + page_form + ", not 'a5'"},
      {"page=A4," + std::string(kGood), "'page' takes " + page_form + ", not 'A4'"},
      {"page=0x297mm," + std::string(kGood), "'page' takes " + page_form + ", not '0x297mm'"},
      {"page=100.01x1in," + std::string(kGood), "'page' takes " + page_form + ", not '100.01x1in'"},
      {"page=1x" + std::string(400, '9') + "in," + std::string(kGood),
       "'page' takes " + page_form + ", not '1x" + std::string(400, '9') + "in'"},
      {"page=a4,grid=3x7,label=0.09x1in", "'label' takes " + label_form + ", not '0.09x1in'"},
      {"page=a4,grid=3x7,label=1x7pt", "'label' takes " + label_form + ", not '1x7pt'"},
      {"page=a4\x1b[2J,grid=3x7,label=1x1in", "'page' takes " + page_form + ", not 'a4\\e[2J'"},
      {"page=a4,grid=0x7,label=63.5x38.1mm",
       "'grid' takes ACROSSxDOWN, whole numbers from 1 to 100, as 3x10, not '0x7'"},
      {"page=a4,grid=3,label=63.5x38.1mm",
       "'grid' takes ACROSSxDOWN, whole numbers from 1 to 100, as 3x10, not '3'"},
      {"page=a4,grid=3x101,label=1x1pt",
       "'grid' takes ACROSSxDOWN, whole numbers from 1 to 100, as 3x10, not '3x101'"},
      {"page=a4,grid=3x7,label=63.5x38.1", "'label' takes " + label_form + ", not '63.5x38.1'"},
      {"page=a4,grid=3x7,label=63.5mm", "'label' takes " + label_form + ", not '63.5mm'"},
      {"page=a4,grid=3x7,label=-63.5x38.1mm",
       "'label' takes " + label_form + ", not '-63.5x38.1mm'"},
      {"page=a4,grid=3x7,label=63.5x0mm", "'label' takes " + label_form + ", not '63.5x0mm'"},
      {"page=a4,grid=3x7,label=63.5x38.1cm", "'label' takes " + label_form + ", not '63.5x38.1cm'"},
      {"page=a4,grid=3x7,label=6.3.5x38.1mm",
       "'label' takes " + label_form + ", not '6.3.5x38.1mm'"},
      {"page=a4,grid=3x7,label=infx38.1mm", "'label' takes " + label_form + ", not 'infx38.1mm'"},
      {"page=a4," + std::string(kGood) + ",top=15",
       "'top' takes a length with a unit (in, mm or pt) as 0.5in, not '15'"},
      {"page=a4," + std::string(kGood) + ",left=",
       "'left' takes a length with a unit (in, mm or pt) as 0.5in, not ''"},
      {"page=a4," + std::string(kGood) + ",pitch=66mm",
       "'pitch' takes ACROSSxDOWN lengths as 66.04x38.1mm, not '66mm'"},
      {"page=a4," + std::string(kGood) + ",pitch=60x38.1mm",
       "the labels overlap: 'pitch' across is less than the label's width"},
      {"page=a4," + std::string(kGood) + ",pitch=66x38mm",
       "the labels overlap: 'pitch' down is less than the label's height"},
      {"page=a4," + std::string(kGood) + ",left=15mm,pitch=66.04x38.1mm",
       "the labels reach past the page's right edge"},
      {"page=a4," + std::string(kGood) + ",top=31mm",
       "the labels reach past the page's bottom edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const auto parsed = ParseCustomSheet(c.description);
    // An accepted description ends the test here, with the later cases unrun, because std::get
    // below would throw on a variant that holds a Sheet.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), "custom sheet: " + c.refusal);
  }
}

TEST(CustomSheet, OneLabelAcrossOrDownNeedsNoPitch) {
  // A pitch in a direction with one label says nothing about overlapping.
  const Sheet sheet = Parsed("page=4x6in,grid=1x1,label=4x6in,pitch=1x1pt");
  // The label is 288 by 432 points against a pitch of 1, which is accepted because no second label
  // follows.
  EXPECT_EQ(CellCount(sheet), 1);
}

}  // namespace
}  // namespace rollbook
