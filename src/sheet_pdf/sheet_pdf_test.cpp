#include "sheet_pdf/sheet_pdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <span>

#include "base/failure.h"
#include "sheets/sheet_table.h"
#include "test_support/pdf_reading.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using test_support::PdfPage;
using test_support::PdfWord;
using test_support::TempFolder;

// All of `labels` on sheets, added one by one as a run adds them.
void WriteLabelSheets(const Sheet& sheet, std::span<const LabelText> labels,
                      const SheetLayout& layout, const LabelFont& font, const PdfWrite& write) {
  const auto pdf = LabelSheetsPdf(sheet, layout, font, write);
  for (const LabelText& label : labels) pdf->Add(label);
  pdf->Finish();
}

class SheetPdfTest : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so without the tools even the tests
  // that read no PDF are skipped.
  void SetUp() override {
    if (!test_support::HavePopplerTools()) GTEST_SKIP() << "poppler-utils is not installed";
  }

  // Each call numbers a new file, so a test can hold several PDFs at once. The stream is closed
  // when the function returns, so the bytes are in the file before a caller opens the path.
  std::string Write(const std::function<void(const PdfWrite&)>& draw) {
    const std::string path = folder_ / ("page" + std::to_string(++files_) + ".pdf");
    std::ofstream out(path, std::ios::binary);
    draw([&](std::string_view bytes) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    return path;
  }
  std::string Labels(const Sheet& sheet, const std::vector<LabelText>& labels,
                     const SheetLayout& layout = {}) {
    return Write(
        [&](const PdfWrite& write) { WriteLabelSheets(sheet, labels, layout, font_, write); });
  }

  // Found while the fixture is constructed, which is before SetUp decides whether to skip.
  const LabelFont font_ = LabelFont::Find();

 private:
  TempFolder folder_;
  int files_ = 0;
};

// std::get throws when the variant holds no Sheet, so a name that ChooseSheet does not resolve to
// one fails the test at once.
Sheet Named(std::string_view name) { return std::get<Sheet>(ChooseSheet(name)); }

// Labels telling their number on each line, as long as real addresses are.
std::vector<LabelText> Numbered(int count) {
  std::vector<LabelText> labels;
  for (int n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n);
    labels.push_back(
        {"Member" + number + " Tester", number + " Elm Street", "Springfield PA 19" + number});
  }
  return labels;
}

// The slack of a hundredth of a point forgives rounding in the coordinates read back; a word that
// crosses an edge by more belongs to no cell.
bool Inside(const PdfWord& word, const Rectangle& cell) {
  constexpr double kSlack = 0.01;
  return word.x_min >= cell.x - kSlack && word.x_max <= cell.x + cell.width + kSlack &&
         word.y_min >= cell.y - kSlack && word.y_max <= cell.y + cell.height + kSlack;
}

// One cell's words, as lines.
struct CellText {
  std::vector<std::string> lines;
  std::vector<double> tops;
  // top starts higher than any page is long and bottom at 0, so the first word replaces both.
  double top = 1e9;
  double bottom = 0;
  double right = 0;
};

// The words of a page gathered by the cell they lie in, each word inside one cell or failing
// the test; the words of a cell joined into lines by their height on the page.
std::map<int, CellText> TextByCell(const PdfPage& page, const Sheet& sheet) {
  std::map<int, CellText> cells;
  for (const PdfWord& word : page.words) {
    int found = -1;
    for (int cell = 0; cell < CellCount(sheet); ++cell) {
      if (Inside(word, CellRectangle(sheet, cell))) found = cell;
    }
    if (found < 0) {
      ADD_FAILURE() << "'" << word.text << "' at " << word.x_min << "," << word.y_min
                    << " lies in no cell";
      continue;
    }
    CellText& text = cells[found];
    // Words are compared only with the latest line, so they must come line by line. After a line
    // with its top at 36.0, a word at 36.2 joins it and one at 50.1 starts a new line.
    if (text.tops.empty() || std::abs(text.tops.back() - word.y_min) > 0.5) {
      text.tops.push_back(word.y_min);
      text.lines.emplace_back();
    } else {
      text.lines.back() += ' ';
    }
    text.lines.back() += word.text;
    text.top = std::min(text.top, word.y_min);
    text.bottom = std::max(text.bottom, word.y_max);
    text.right = std::max(text.right, word.x_max);
  }
  return cells;
}

constexpr int kDotsPerInch = 144;

// The darkest pixel within a point of the place `x`, `y` (in points) of a page rendered at
// kDotsPerInch.
int DarkestNear(const test_support::GreyPage& page, double x, double y) {
  // At 144 dots per inch a point is 2 pixels, so around x = 100 the columns 198 to 202 are
  // searched. The place must lie more than a point inside the page for these pixels to exist.
  constexpr double kScale = kDotsPerInch / 72.0;
  // 255 is white, so a result of 255 means that no pixel near the place has any ink.
  int darkest = 255;
  for (int row = static_cast<int>((y - 1) * kScale); row <= static_cast<int>((y + 1) * kScale);
       ++row) {
    for (int column = static_cast<int>((x - 1) * kScale);
         column <= static_cast<int>((x + 1) * kScale); ++column) {
      darkest = std::min<int>(darkest, page.At(column, row));
    }
  }
  return darkest;
}

std::vector<std::string> Lines(const LabelText& label) { return {label.begin(), label.end()}; }

// Running two labels past a full sheet shows both that every cell is used in order and that the
// next page starts again at the first cell.
TEST_F(SheetPdfTest, EveryLabelInItsCellRowByRowOnEachSheet) {
  for (const Sheet& sheet : SheetTable()) {
    SCOPED_TRACE(std::string(sheet.name));
    const int cells = CellCount(sheet);
    // A sheet full and two labels over.
    const auto labels = Numbered(cells + 2);
    const auto pages = test_support::PdfWords(Labels(sheet, labels));
    ASSERT_EQ(pages.size(), 2u);
    for (const PdfPage& page : pages) {
      EXPECT_NEAR(page.width, PageRectangle(sheet).width, 0.01);
      EXPECT_NEAR(page.height, PageRectangle(sheet).height, 0.01);
    }
    const auto first = TextByCell(pages[0], sheet);
    const auto second = TextByCell(pages[1], sheet);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(cells));
    ASSERT_EQ(second.size(), 2u);
    for (int label = 0; label < cells + 2; ++label) {
      SCOPED_TRACE(label + 1);
      const auto& on_page = label < cells ? first : second;
      // On a sheet of 30 cells, label 29 belongs in cell 29 of the first page, and label 30 in
      // cell 0 of the second.
      const int cell = label % cells;
      ASSERT_TRUE(on_page.contains(cell));
      const CellText& text = on_page.at(cell);
      EXPECT_EQ(text.lines, Lines(labels[static_cast<std::size_t>(label)]));
      // The three lines together in the middle of the label's height, starting at its margin.
      const Rectangle box = CellRectangle(sheet, cell);
      EXPECT_NEAR((text.top + text.bottom) / 2, box.y + box.height / 2, 1.0);
    }
  }
}

TEST_F(SheetPdfTest, PageCountFollowsStartAt) {
  const Sheet sheet = Named("5160");
  struct Case {
    int labels;
    int start_at;
    std::size_t pages;
    // The lowest cell with text on the first page, or -1 when the page must be blank.
    int first_cell;
  };
  // The cases sit on both sides of a full sheet of 30: 26 labels from cell 5 use 4 + 26 = 30 cells
  // and fit one page, 27 need a second. No labels still give one page, wherever the start is.
  for (const Case& c :
       {Case{30, 1, 1, 0}, Case{31, 1, 2, 0}, Case{26, 5, 1, 4}, Case{27, 5, 2, 4},
        Case{1, 30, 1, 29}, Case{2, 30, 2, 29}, Case{0, 1, 1, -1}, Case{0, 12, 1, -1}}) {
    SCOPED_TRACE(std::to_string(c.labels) + " from " + std::to_string(c.start_at));
    const auto labels = Numbered(c.labels);
    const auto pages = test_support::PdfWords(Labels(sheet, labels, {c.start_at, false}));
    ASSERT_EQ(pages.size(), c.pages);
    const auto first = TextByCell(pages[0], sheet);
    if (c.first_cell < 0) {
      EXPECT_TRUE(first.empty());
      continue;
    }
    // The cells before the start stay empty; the first label is in the start cell.
    ASSERT_FALSE(first.empty());
    // The map is ordered by cell, so its first entry is the lowest cell that holds text.
    EXPECT_EQ(first.begin()->first, c.first_cell);
    EXPECT_EQ(first.begin()->second.lines, Lines(labels[0]));
    if (c.pages == 2) {
      const auto second = TextByCell(pages[1], sheet);
      // Each case with two pages has exactly one label too many, so the second page holds only the
      // last label, in its first cell.
      ASSERT_EQ(second.size(), 1u);
      EXPECT_EQ(second.begin()->first, 0);
      EXPECT_EQ(second.begin()->second.lines, Lines(labels.back()));
    }
  }
}

// The height of the text of each label of a page, by cell.
std::map<int, double> TextHeights(const PdfPage& page, const Sheet& sheet) {
  std::map<int, double> heights;
  for (const auto& [cell, text] : TextByCell(page, sheet)) heights[cell] = text.bottom - text.top;
  return heights;
}

TEST_F(SheetPdfTest, EachLabelAsLargeAsItsOwnLinesAllow) {
  const Sheet sheet = Named("5160");
  const LabelText short_label{"Ann Lee", "1 Oak Lane", "Erie PA 16501"};
  const LabelText long_label{"Bartholomew Featherstonehaugh-Smythe", "2 Elm", "Erie"};
  const LabelText sixteen{std::string(16, 'W') + " Lee", "3 Elm", "Erie"};
  const auto pages =
      test_support::PdfWords(Labels(sheet, {short_label, long_label, sixteen, short_label}));
  ASSERT_EQ(pages.size(), 1u);
  const auto heights = TextHeights(pages[0], sheet);
  ASSERT_EQ(heights.size(), 4u);
  const auto alone = test_support::PdfWords(Labels(sheet, {short_label}));
  ASSERT_EQ(alone.size(), 1u);
  const auto alone_heights = TextHeights(alone[0], sheet);
  ASSERT_EQ(alone_heights.size(), 1u);
  // The short labels keep the size they have alone, beside the long ones.
  EXPECT_NEAR(heights.at(0), alone_heights.at(0), 0.1);
  EXPECT_NEAR(heights.at(3), alone_heights.at(0), 0.1);
  EXPECT_DOUBLE_EQ(LabelTextSize(sheet, short_label, font_), CommonTextSize(sheet, font_));
  // The long one is smaller, its widest line ending at the inner margin.
  EXPECT_LT(heights.at(1), heights.at(0) * 0.9);
  const Rectangle second = CellRectangle(sheet, 1);
  EXPECT_NEAR(TextByCell(pages[0], sheet).at(1).right, second.x + second.width - kLabelInnerMargin,
              1.5);
  EXPECT_LT(heights.at(2), heights.at(0) * 0.9);
  EXPECT_GT(LabelTextSize(sheet, sixteen, font_), kSmallestTextSize);
}

TEST_F(SheetPdfTest, ShortLinesTakeTheSheetsCommonSizeWithinTheMargins) {
  for (const Sheet& sheet : SheetTable()) {
    SCOPED_TRACE(std::string(sheet.name));
    const LabelText tiny{"Al", "Bo", "Cy"};
    EXPECT_DOUBLE_EQ(LabelTextSize(sheet, tiny, font_), CommonTextSize(sheet, font_));
    const auto pages = test_support::PdfWords(Labels(sheet, {tiny}));
    ASSERT_EQ(pages.size(), 1u);
    const auto cells = TextByCell(pages[0], sheet);
    ASSERT_EQ(cells.size(), 1u);
    const Rectangle cell = CellRectangle(sheet, 0);
    EXPECT_GE(cells.at(0).top, cell.y + kLabelInnerMargin - 1);
    EXPECT_LE(cells.at(0).bottom, cell.y + cell.height - kLabelInnerMargin + 1);
  }
}

TEST_F(SheetPdfTest, NeverSmallerThanSevenPoints) {
  const Sheet sheet = Named("5160");
  EXPECT_EQ(LabelTextSize(sheet, {std::string(80, 'W'), "2 Elm", "Erie"}, font_),
            kSmallestTextSize);
}

TEST_F(SheetPdfTest, TheBytesGoOutInPiecesOf64KiB) {
  std::vector<std::size_t> pieces;
  std::string joined;
  WriteLabelSheets(Named("5160"), Numbered(3000), {}, font_, [&](std::string_view bytes) {
    pieces.push_back(bytes.size());
    joined += bytes;
  });
  ASSERT_GE(pieces.size(), 2u);
  for (std::size_t at = 0; at + 1 < pieces.size(); ++at) EXPECT_GE(pieces[at], 64u * 1024);
  EXPECT_TRUE(joined.starts_with("%PDF-"));
  EXPECT_NE(joined.find("%%EOF", joined.size() - 16), std::string::npos);
}

// A line too wide even at the smallest size is cut at its label's right edge: the gap to the
// next label and the next label stay blank.
TEST_F(SheetPdfTest, ALineTooWideIsCutAtTheLabelsEdge) {
  const Sheet sheet = Named("5160");
  const std::vector<LabelText> labels{{std::string(80, 'W'), std::string(80, 'W'), "x"}};
  const std::string pdf = Labels(sheet, labels);
  constexpr double kScale = kDotsPerInch / 72.0;
  const auto page = test_support::RenderPage(pdf, 1, kDotsPerInch);
  ASSERT_TRUE(page);
  const Rectangle cell = CellRectangle(sheet, 0);
  const Rectangle next = CellRectangle(sheet, 1);
  const int top = static_cast<int>(cell.y * kScale);
  const int bottom = static_cast<int>((cell.y + cell.height) * kScale);
  // The darkest pixel over the label's full height between two places across, given in points.
  // Both ranges leave out their end, so the pixel column at the second place is not read.
  const auto darkest = [&](double from, double to) {
    int darkest = 255;
    for (int y = top; y < bottom; ++y) {
      for (int x = static_cast<int>(from * kScale); x < static_cast<int>(to * kScale); ++x) {
        darkest = std::min<int>(darkest, page->At(x, y));
      }
    }
    return darkest;
  };
  // Ink up to the edge, none after it.
  EXPECT_LT(darkest(cell.x + cell.width - 4, cell.x + cell.width - 1), 128);
  // The search starts a point past the edge, clear of pixels that the edge itself may shade, and
  // runs to the far side of the next label.
  EXPECT_EQ(darkest(cell.x + cell.width + 1, next.x + next.width), 255);
}

TEST_F(SheetPdfTest, OutlinesDrawEachCellsEdge) {
  const Sheet sheet = Named("L7163");
  // Both values go through the same checks, so the edges must be absent without outlines just as
  // they must be present with them.
  for (const bool outline : {false, true}) {
    SCOPED_TRACE(outline);
    const auto page =
        test_support::RenderPage(Labels(sheet, Numbered(1), {1, outline}), 1, kDotsPerInch);
    ASSERT_TRUE(page);
    // The middle of the left and the bottom edge of the last cell, which holds no label.
    const Rectangle last = CellRectangle(sheet, CellCount(sheet) - 1);
    const double middle_x = last.x + last.width / 2;
    const double middle_y = last.y + last.height / 2;
    // The line is half a point wide, a single pixel at this resolution, and may fall across two
    // pixels; DarkestNear therefore searches around the edge.
    EXPECT_EQ(DarkestNear(*page, last.x, middle_y) < 128, outline);
    EXPECT_EQ(DarkestNear(*page, middle_x, last.y + last.height) < 128, outline);
    EXPECT_EQ(DarkestNear(*page, middle_x, middle_y), 255);
  }
}

// The letters beyond ASCII must come back from the PDF unchanged, which needs glyphs in the font
// as well as a mapping from them back to text.
TEST_F(SheetPdfTest, OneFontEmbeddedAndTheLettersOfThePage) {
  const std::vector<LabelText> labels{{"Zoë Müller", "Straße 7 · Café ½", "Ærøskøbing"}};
  const std::string pdf = Labels(Named("L7160"), labels);
  const auto fonts = test_support::PdfFonts(pdf);
  ASSERT_EQ(fonts.size(), 1u);
  // name, type, encoding, emb, sub, uni, object, generation
  std::istringstream columns(fonts[0]);
  std::vector<std::string> fields{std::istream_iterator<std::string>(columns), {}};
  ASSERT_GE(fields.size(), 6u) << fonts[0];
  // Searched for within the name, because the name of an embedded subset carries a prefix.
  EXPECT_NE(fields[0].find("DejaVuSans"), std::string::npos) << fonts[0];
  // Counted from the end, since a type such as CID TrueType contains a space and shifts the fields
  // counted from the front. With generation last, the embedded column is the fifth from the end.
  EXPECT_EQ(fields[fields.size() - 5], "yes") << fonts[0];  // embedded
  const auto pages = test_support::PdfWords(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto cells = TextByCell(pages[0], Named("L7160"));
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells.at(0).lines, Lines(labels[0]));
}

TEST_F(SheetPdfTest, TemplatePageNumbersEveryCell) {
  for (const Sheet& sheet : SheetTable()) {
    SCOPED_TRACE(std::string(sheet.name));
    const std::string pdf =
        Write([&](const PdfWrite& write) { WriteSheetTemplate(sheet, font_, write); });
    const auto pages = test_support::PdfWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const auto cells = TextByCell(pages[0], sheet);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(CellCount(sheet)));
    for (const auto& [cell, text] : cells) {
      // Comparing with a list of one string also shows that the cell holds its number and nothing
      // else.
      EXPECT_EQ(text.lines, std::vector<std::string>{std::to_string(cell + 1)});
      const Rectangle box = CellRectangle(sheet, cell);
      EXPECT_NEAR((text.top + text.bottom) / 2, box.y + box.height / 2, 2.0);
    }
    const auto page = test_support::RenderPage(pdf, 1, kDotsPerInch);
    ASSERT_TRUE(page);
    const Rectangle last = CellRectangle(sheet, CellCount(sheet) - 1);
    // The right edge is probed a quarter of the way down, away from the number in the middle of
    // the cell.
    EXPECT_LT(DarkestNear(*page, last.x + last.width, last.y + last.height / 4), 128);
  }
}

// The callback's own Failure must come out unchanged after its way through cairo. A single call
// shows that neither the rest of the drawing nor the destruction of the unfinished document
// reaches the callback again.
TEST_F(SheetPdfTest, AWriteFailureEndsTheDocument) {
  int calls = 0;
  try {
    WriteLabelSheets(Named("5160"), Numbered(3), {}, font_, [&](std::string_view) {
      ++calls;
      throw Failure("Disk full");
    });
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "Disk full");
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace rollbook
