#include "printer/whole_file_printer.h"

#include <errno.h>

#include "base/failure.h"
#include "base/unique_fd.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

// Descriptors free for what draws a document while it is written (a PDF's font file).
constexpr int kDescriptorsToDraw = 1;

}  // namespace

std::unique_ptr<WholeFilePrinter> WholeFilePrinter::Open(const std::string& path,
                                                         const PrinterOptions& options) {
  const WholeFileRules rules{
      .user_file = options.user_file, .standard_output = true, .loop = options.loop};
  WholeFile file = WholeFile::Open(path, rules);
  // The drawing opens the font's file while it writes.
  if (!HasSpareDescriptors(kDescriptorsToDraw)) {
    Failure failure("Device unavailable", SystemError{EMFILE});
    failure.set_subject(file.subject());
    throw failure;
  }
  return std::unique_ptr<WholeFilePrinter>(new WholeFilePrinter(std::move(file)));
}

void WholeFilePrinter::Write(std::string_view bytes) {
  const WriteResult result =
      done_ ? WriteResult{WriteResult::Status::kFailed, EBADF} : WriteAllToFile(file_.fd(), bytes);
  if (result.ok()) return;
  Failure failure(std::string(FileWriteFailure(result.error)), SystemError{result.error});
  failure.set_subject(file_.subject());
  throw failure;
}

void WholeFilePrinter::EndRun() {
  if (done_) return;
  file_.Commit();
  done_ = true;
}

}  // namespace rollbook
