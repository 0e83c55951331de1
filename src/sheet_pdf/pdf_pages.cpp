#include "sheet_pdf/pdf_pages.h"

#include <cairo-pdf.h>

#include <new>
#include <string>

#include "base/failure.h"
#include "event_loop/signal_policy.h"

namespace rollbook {

PdfPages::PdfPages(const Rectangle& page, std::string_view title, PdfWrite write)
    : write_(std::move(write)) {
  pending_.reserve(kPiece);
  surface_ = cairo_pdf_surface_create_for_stream(&PdfPages::Write, this, page.width, page.height);
  context_ = cairo_create(surface_);
  const std::string title_text(title);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title_text.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Rollbook");
  CheckStatus();
}

PdfPages::~PdfPages() {
  // Destroying an unfinished surface would finish it: nothing more is written.
  abandoned_ = true;
  cairo_destroy(context_);
  cairo_surface_destroy(surface_);
}

cairo_status_t PdfPages::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto& pages = *static_cast<PdfPages*>(closure);
  if (pages.abandoned_ || pages.write_failure_) return CAIRO_STATUS_WRITE_ERROR;
  try {
    pages.pending_.append(reinterpret_cast<const char*>(data), length);
    if (pages.pending_.size() >= kPiece) pages.Flush();
  } catch (...) {
    // Through cairo's C code no exception may pass: it is thrown again once cairo returns.
    pages.write_failure_ = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// A page's output and the document's end, in which cairo looks at no signal: one that comes
// meanwhile ends the process at once (the pages are not the target's yet).
void PdfPages::EndPage() {
  {
    const LongLibraryCall page_output;
    cairo_show_page(context_);
  }
  CheckStatus();
}

void PdfPages::Finish() {
  {
    const LongLibraryCall finishing;
    cairo_surface_finish(surface_);
  }
  CheckStatus();
  Flush();
}

void PdfPages::Flush() {
  if (pending_.empty()) return;
  write_(pending_);
  pending_.clear();
}

void PdfPages::CheckStatus() {
  // Checked first: the error that Write returned also reaches cairo's status, whose general
  // message would hide the real cause.
  if (write_failure_) std::rethrow_exception(write_failure_);
  cairo_status_t status = cairo_status(context_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  Failure failure("PDF error", std::string(cairo_status_to_string(status)) + "\n");
  failure.set_subject("PDF");
  throw failure;
}

}  // namespace rollbook
