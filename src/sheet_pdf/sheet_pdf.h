#pragma once

#include <memory>
#include <span>
#include <string>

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

// The text size of a run: as large as lets the widest line of `labels` fit a label's width
// less the inner margins and the three lines its height, never below kSmallestTextSize.
double LabelTextSize(const Sheet& sheet, std::span<const LabelText> labels, const LabelFont& font);

// The PDF of `labels` on `sheet`, handed to `write`: one label per cell, row by row from cell
// `layout.start_at`, on as many pages as they need (one at least, empty when there are no
// labels). The lines start at the inner margin, the three together centred in the label's
// height, and nothing of them is drawn outside their label.
void WriteLabelSheets(const Sheet& sheet, std::span<const LabelText> labels,
                      const SheetLayout& layout, const LabelFont& font, const PdfWrite& write);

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
