#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <cairo.h>

#include "sheets/sheet.h"
#include "sheets/sheet_drawing.h"

namespace rollbook {

// A PDF being drawn with cairo, its pages all of one size, its bytes handed to `write` in
// pieces of kPiece (cairo makes them a few dozen bytes at a time), the rest at Finish. Finish
// ends the document; without it the document is abandoned and `write` is not called again.
class PdfPages {
 public:
  PdfPages(const Rectangle& page, std::string_view title, PdfWrite write);
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;
  ~PdfPages();

  cairo_t* context() const { return context_; }
  // Ends the page drawn so far; what is drawn next goes on a new one.
  void EndPage();
  // Writes the rest of the document. Throws what `write` threw, or Failure when cairo failed.
  void Finish();

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  void CheckStatus();
  void Flush();

  static constexpr std::size_t kPiece = 64 * 1024;

  PdfWrite write_;
  std::string pending_;
  std::exception_ptr write_failure_;
  bool abandoned_ = false;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* context_ = nullptr;
};

}  // namespace rollbook
