#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sheets/sheet.h"

namespace rollbook {

// The three lines of one label as Unicode text (UTF-8).
using LabelText = std::array<std::string, 3>;

// How a sheet run lays out its labels.
struct SheetLayout {
  // The first cell to use, counted from 1: the cells before it on the first page stay empty,
  // for a sheet already partly used.
  int start_at = 1;
  // Each cell's edge drawn, to hold the page against a sheet.
  bool outline = false;
};

// Where the bytes of a PDF go, in order. A failure throws; the PDF then ends there.
using PdfWrite = std::function<void(std::string_view)>;

// A PDF of label sheets being drawn, one label at a time: each label is drawn as it is added,
// in the next cell, on as many pages as they need. Finish ends the document; without it the
// document is abandoned.
class LabelSheetWriter {
 public:
  virtual ~LabelSheetWriter() = default;

  virtual void Add(const LabelText& label) = 0;
  virtual void Finish() = 0;
};

// Draws the PDF documents of the label sheets, in the one font of the labels.
class SheetDrawer {
 public:
  virtual ~SheetDrawer() = default;

  // Labels on `sheet`, one per cell from cell `layout.start_at`, their bytes to `write`.
  virtual std::unique_ptr<LabelSheetWriter> Labels(const Sheet& sheet, const SheetLayout& layout,
                                                   PdfWrite write) const = 0;
  // The alignment page of `sheet`.
  virtual void Template(const Sheet& sheet, const PdfWrite& write) const = 0;
};

// Readies the drawing of label sheets: what it needs (the font) is found before anything is
// read or written. Failures throw Failure.
class SheetMaker {
 public:
  virtual ~SheetMaker() = default;

  virtual std::unique_ptr<SheetDrawer> Ready() const = 0;
};

}  // namespace rollbook
