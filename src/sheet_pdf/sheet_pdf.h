#pragma once

#include <array>
#include <span>
#include <string>

#include "sheet_pdf/label_font.h"
#include "sheet_pdf/pdf_pages.h"
#include "sheets/sheet.h"

namespace rollbook {

// The three lines of one label as Unicode text (UTF-8).
using LabelText = std::array<std::string, 3>;

// The smallest text size of a label, in points: a line too wide even at this size is cut at
// the label's edge.
inline constexpr double kSmallestTextSize = 7;
// The room kept free inside a label's edges, in points (1/16 inch).
inline constexpr double kLabelInnerMargin = 4.5;

// How a sheet run lays out its labels.
struct SheetLayout {
  // The first cell to use, counted from 1: the cells before it on the first page stay empty,
  // for a sheet already partly used.
  int start_at = 1;
  // Each cell's edge drawn, to hold the page against a sheet.
  bool outline = false;
};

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

}  // namespace rollbook
