/*
 * Collects small writes in one buffer in front of another printer, and empties it before whatever
 * must come after those bytes: a write that does not fit, a run's start or its end.
 */
#include "printer/gathering_printer.h"

namespace rollbook {

GatheringPrinter::GatheringPrinter(std::unique_ptr<PrinterConnection> printer,
                                   std::size_t block_size)
    : printer_(std::move(printer)), block_size_(block_size), gathered_(block_size) {}

void GatheringPrinter::Write(std::string_view bytes) {
  if (gathered_.size() + bytes.size() > block_size_) Flush();
  // With a block size of 10, 5 bytes go straight through an empty buffer, but are appended behind
  // 3 gathered ones.
  if (bytes.size() >= block_size_ || (gathered_.empty() && 2 * bytes.size() >= block_size_)) {
    printer_->Write(bytes);
    return;
  }
  gathered_.Append(bytes);
}

void GatheringPrinter::Flush() {
  if (gathered_.empty()) return;
  // Cleared also when the write throws: nothing is retried.
  struct ClearAfterWrite {
    ByteBuffer& bytes;
    ~ClearAfterWrite() { bytes.clear(); }
  } clear{gathered_};
  printer_->Write(gathered_.view());
}

void GatheringPrinter::BeginRun(std::string_view name) {
  Flush();
  printer_->BeginRun(name);
}

void GatheringPrinter::EndRun() {
  Flush();
  printer_->EndRun();
}

}  // namespace rollbook
