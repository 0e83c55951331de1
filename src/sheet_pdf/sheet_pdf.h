#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sheet_pdf/label_font.h"
#include "sheet_pdf/pdf_pages.h"
#include "sheets/sheet.h"
#include "sheets/sheet_drawing.h"

namespace rollbook {

// The smallest text size of a label, in points: a line too wide even at this size is cut at
// the label's edge.
inline constexpr double kSmallestTextSize = 7;
// The room kept free inside a label's edges, in points (1/16 inch).
inline constexpr double kLabelInnerMargin = 4.5;

// The largest text size of a sheet's labels: the size at which three lines fit a label's
// height and a line of kCommonLine its width, less the inner margins, so that a sheet of short
// names is not one of giant letters.
double CommonTextSize(const Sheet& sheet, const LabelFont& font);
// A line of about the length of a name and its surname, in letters of middling width.
inline constexpr std::string_view kCommonLine = "nnnnnnnnnnnnnnnnnnnnnnnn";

// The text size of one label: as large as lets its widest line fit the label's width less the
// inner margins, at most CommonTextSize, never below kSmallestTextSize; one long label shrinks
// no other.
double LabelTextSize(const Sheet& sheet, const LabelText& label, const LabelFont& font);

// The PDF of label sheets, handed to `write` in pieces of 64 KiB: one label per cell, row by
// row from cell `layout.start_at`, each drawn as it is added, at its own size, on as many pages
// as they need (one at least, empty when there are no labels). The lines start at the inner
// margin, the three together centred in the label's height, and nothing of them is drawn
// outside their label.
std::unique_ptr<LabelSheetWriter> LabelSheetsPdf(const Sheet& sheet, const SheetLayout& layout,
                                                 const LabelFont& font, PdfWrite write);

// The alignment page of `sheet`, handed to `write`: one page with every cell's edge and, in
// its middle, its number counted from 1.
void WriteSheetTemplate(const Sheet& sheet, const LabelFont& font, const PdfWrite& write);

// The sheets drawn by the functions above, linked into the program that uses it.
class LinkedSheetMaker final : public SheetMaker {
 public:
  // Finds the font (LabelFont::Find).
  std::unique_ptr<SheetDrawer> Ready() const override;
};

}  // namespace rollbook
