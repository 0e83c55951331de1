/*
 * Lays out three-line labels in the cells of a sheet and draws them, or a numbered alignment page,
 * into PdfPages. A run of labels measures its lines in a separate context, sets the one text size
 * found on the document's context, then fills cell after cell and ends each page before Finish
 * closes the document. Outline and DrawLabel save and restore the context, so the font set at the
 * start serves the whole run.
 */
#include "sheet_pdf/sheet_pdf.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace rollbook {

namespace {

// Text is measured at this size; widths grow in proportion to the size.
constexpr double kMeasuringSize = 100;
constexpr double kOutlineWidth = 0.5;
// The cell numbers of the alignment page: this part of a cell's height, at most kLargestNumber.
constexpr double kNumberShare = 0.4;
constexpr double kLargestNumber = 36;

// A context of its own for measuring, so that the document's context is not changed.
class Measure {
 public:
  explicit Measure(const LabelFont& font)
      : surface_(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)),
        context_(cairo_create(surface_)) {
    UseFont(context_, font, kMeasuringSize);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  ~Measure() {
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
  }

  // Text is set with unhinted metrics, so that a width measured at one size scales to another.
  static void UseFont(cairo_t* context, const LabelFont& font, double size) {
    cairo_set_font_face(context, font.face());
    cairo_set_font_size(context, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }

  // The width of `text` per point of text size.
  double Width(const std::string& text) const {
    // The advance is where the pen stops after the text, so spaces at either end count, which the
    // width of the ink would leave out.
    cairo_text_extents_t extents;
    cairo_text_extents(context_, text.c_str(), &extents);
    return extents.x_advance / kMeasuringSize;
  }
  // The height of three lines per point of text size: the first line's ascent, two line
  // pitches, the last line's descent.
  double ThreeLines() const {
    cairo_font_extents_t extents;
    cairo_font_extents(context_, &extents);
    return (extents.ascent + 2 * extents.height + extents.descent) / kMeasuringSize;
  }

 private:
  // Declared before context_, because members are initialised in this order and the context is
  // created from the surface.
  cairo_surface_t* surface_;
  cairo_t* context_;
};

// The stroke is centred on the cell's edge, so a quarter of a point of its width falls outside the
// cell.
void Outline(cairo_t* context, const Rectangle& cell) {
  cairo_save(context);
  cairo_set_line_width(context, kOutlineWidth);
  cairo_rectangle(context, cell.x, cell.y, cell.width, cell.height);
  cairo_stroke(context);
  cairo_restore(context);
}

void OutlineAll(cairo_t* context, const Sheet& sheet) {
  for (int cell = 0; cell < CellCount(sheet); ++cell) Outline(context, CellRectangle(sheet, cell));
}

// The three lines of a label, clipped to its cell.
void DrawLabel(cairo_t* context, const Rectangle& cell, const LabelText& label) {
  // With an ascent of 10, a height of 12 and a descent of 3 the block is 37 high; in a cell 72
  // high it starts 17.5 below the top, and the first baseline lies at 27.5.
  cairo_font_extents_t font;
  cairo_font_extents(context, &font);
  const double block = font.ascent + 2 * font.height + font.descent;
  double baseline = cell.y + (cell.height - block) / 2 + font.ascent;
  cairo_save(context);
  // Cairo can only narrow a clip, so without the restore below the next cell's clip would meet
  // this one in nothing and its label would vanish.
  cairo_rectangle(context, cell.x, cell.y, cell.width, cell.height);
  cairo_clip(context);
  for (const std::string& line : label) {
    cairo_move_to(context, cell.x + kLabelInnerMargin, baseline);
    cairo_show_text(context, line.c_str());
    baseline += font.height;
  }
  cairo_restore(context);
}

void DrawNumber(cairo_t* context, const Rectangle& cell, int number) {
  const std::string text = std::to_string(number);
  cairo_text_extents_t extents;
  cairo_text_extents(context, text.c_str(), &extents);
  // The ink starts at the bearing, not at the pen, so the bearing is taken off. Ink 30 wide with a
  // bearing of 2 in a cell 100 wide puts the pen at 33 and the ink from 35 to 65.
  cairo_move_to(context, cell.x + (cell.width - extents.width) / 2 - extents.x_bearing,
                cell.y + (cell.height - extents.height) / 2 - extents.y_bearing);
  cairo_show_text(context, text.c_str());
}

std::string Title(std::string_view what, const Sheet& sheet) {
  return std::string(what) + ", sheet " + std::string(sheet.name);
}

}  // namespace

double LabelTextSize(const Sheet& sheet, std::span<const LabelText> labels, const LabelFont& font) {
  const Measure measure(font);
  double widest = 0;
  for (const LabelText& label : labels) {
    for (const std::string& line : label) widest = std::max(widest, measure.Width(line));
  }
  // The first cell stands for all of them, so the result holds only for sheets whose cells are of
  // one size.
  const Rectangle cell = CellRectangle(sheet, 0);
  const double by_height = (cell.height - 2 * kLabelInnerMargin) / measure.ThreeLines();
  // With no labels, or only empty lines, nothing limits the width and the height decides. In a
  // cell of 189 by 72, three lines of 3.5 per point allow 63 / 3.5 = 18, a widest line of 12 per
  // point allows 180 / 12 = 15, and the size is 15.
  const double by_width = widest > 0 ? (cell.width - 2 * kLabelInnerMargin) / widest
                                     : std::numeric_limits<double>::infinity();
  return std::max(kSmallestTextSize, std::min(by_height, by_width));
}

void WriteLabelSheets(const Sheet& sheet, std::span<const LabelText> labels,
                      const SheetLayout& layout, const LabelFont& font, const PdfWrite& write) {
  PdfPages pages(PageRectangle(sheet), Title("Mailing labels", sheet), write);
  cairo_t* context = pages.context();
  Measure::UseFont(context, font, LabelTextSize(sheet, labels, font));
  const int cells = CellCount(sheet);
  // start_at counts from 1 and must not be less, as the unsigned result would wrap round. For 27
  // labels from cell 5 on a sheet of 30, first is 4, used is 31 and page_count is (31 + 29) / 30 =
  // 2.
  const std::size_t first = static_cast<std::size_t>(layout.start_at - 1);
  const std::size_t used = first + labels.size();
  const std::size_t page_count = std::max<std::size_t>(1, (used + cells - 1) / cells);
  std::size_t label = 0;
  for (std::size_t page = 0; page < page_count; ++page) {
    if (layout.outline) OutlineAll(context, sheet);
    for (int cell = 0; cell < cells && label < labels.size(); ++cell) {
      // A cell before the start is passed over without using up a label, since label moves on only
      // when one is drawn.
      if (page * cells + static_cast<std::size_t>(cell) < first) continue;
      DrawLabel(context, CellRectangle(sheet, cell), labels[label++]);
    }
    pages.EndPage();
  }
  pages.Finish();
}

void WriteSheetTemplate(const Sheet& sheet, const LabelFont& font, const PdfWrite& write) {
  PdfPages pages(PageRectangle(sheet), Title("Alignment page", sheet), write);
  cairo_t* context = pages.context();
  const Rectangle first = CellRectangle(sheet, 0);
  // A cell 72 high gets numbers of size 28.8; one 108 high would get 43.2 and is held to 36.
  Measure::UseFont(context, font, std::min(kLargestNumber, first.height * kNumberShare));
  OutlineAll(context, sheet);
  for (int cell = 0; cell < CellCount(sheet); ++cell) {
    DrawNumber(context, CellRectangle(sheet, cell), cell + 1);
  }
  pages.EndPage();
  pages.Finish();
}

namespace {

// Keeps one font for all its runs, while each call builds a PdfPages of its own, so no drawing
// state passes from one document to the next.
class LinkedSheetDrawer final : public SheetDrawer {
 public:
  explicit LinkedSheetDrawer(LabelFont font) : font_(std::move(font)) {}

  void Labels(const Sheet& sheet, std::span<const LabelText> labels, const SheetLayout& layout,
              const PdfWrite& write) const override {
    WriteLabelSheets(sheet, labels, layout, font_, write);
  }
  void Template(const Sheet& sheet, const PdfWrite& write) const override {
    WriteSheetTemplate(sheet, font_, write);
  }

 private:
  LabelFont font_;
};

}  // namespace

std::unique_ptr<SheetDrawer> LinkedSheetMaker::Ready() const {
  return std::make_unique<LinkedSheetDrawer>(LabelFont::Find());
}

}  // namespace rollbook
