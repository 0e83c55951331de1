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
  double Width(const char* text) const {
    cairo_text_extents_t extents;
    cairo_text_extents(context_, text, &extents);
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

// The largest size at which `widest` (per point) fits the width and three lines the height.
double FittingSize(const Sheet& sheet, const Measure& measure, double widest) {
  const Rectangle cell = CellRectangle(sheet, 0);
  const double by_height = (cell.height - 2 * kLabelInnerMargin) / measure.ThreeLines();
  const double by_width = widest > 0 ? (cell.width - 2 * kLabelInnerMargin) / widest
                                     : std::numeric_limits<double>::infinity();
  return std::min(by_height, by_width);
}

double Widest(const Measure& measure, const LabelText& label) {
  double widest = 0;
  for (const std::string& line : label) widest = std::max(widest, measure.Width(line.c_str()));
  return widest;
}

double SizeOfLabel(const Sheet& sheet, const Measure& measure, double common,
                   const LabelText& label) {
  return std::max(kSmallestTextSize,
                  std::min(common, FittingSize(sheet, measure, Widest(measure, label))));
}

double CommonSize(const Sheet& sheet, const Measure& measure) {
  return FittingSize(sheet, measure, measure.Width(std::string(kCommonLine).c_str()));
}

class LabelSheets final : public LabelSheetWriter {
 public:
  LabelSheets(const Sheet& sheet, const SheetLayout& layout, const LabelFont& font, PdfWrite write)
      : sheet_(sheet),
        layout_(layout),
        font_(font),
        measure_(font),
        common_(CommonSize(sheet, measure_)),
        cells_(CellCount(sheet)),
        next_cell_(layout.start_at - 1),
        pages_(PageRectangle(sheet), Title("Mailing labels", sheet), std::move(write)) {}

  void Add(const LabelText& label) override {
    if (!page_open_) {
      StartPage();
    } else if (next_cell_ == cells_) {
      pages_.EndPage();
      next_cell_ = 0;
      StartPage();
    }
    const double size = SizeOfLabel(sheet_, measure_, common_, label);
    if (size != size_) {
      Measure::UseFont(pages_.context(), font_, size);
      size_ = size;
    }
    DrawLabel(pages_.context(), CellRectangle(sheet_, next_cell_++), label);
  }
  void Finish() override {
    if (!page_open_) StartPage();
    pages_.EndPage();
    pages_.Finish();
  }

 private:
  void StartPage() {
    if (layout_.outline) OutlineAll(pages_.context(), sheet_);
    page_open_ = true;
  }

  const Sheet sheet_;
  const SheetLayout layout_;
  const LabelFont& font_;
  const Measure measure_;
  const double common_;
  const int cells_;
  int next_cell_;
  bool page_open_ = false;
  double size_ = 0;
  PdfPages pages_;
};

}  // namespace

double CommonTextSize(const Sheet& sheet, const LabelFont& font) {
  return CommonSize(sheet, Measure(font));
}

double LabelTextSize(const Sheet& sheet, const LabelText& label, const LabelFont& font) {
  const Measure measure(font);
  return SizeOfLabel(sheet, measure, CommonSize(sheet, measure), label);
}

std::unique_ptr<LabelSheetWriter> LabelSheetsPdf(const Sheet& sheet, const SheetLayout& layout,
                                                 const LabelFont& font, PdfWrite write) {
  return std::make_unique<LabelSheets>(sheet, layout, font, std::move(write));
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

class LinkedSheetDrawer final : public SheetDrawer {
 public:
  explicit LinkedSheetDrawer(LabelFont font) : font_(std::move(font)) {}

  std::unique_ptr<LabelSheetWriter> Labels(const Sheet& sheet, const SheetLayout& layout,
                                           PdfWrite write) const override {
    return LabelSheetsPdf(sheet, layout, font_, std::move(write));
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
