#include "printer/whole_file_printer.h"

#include <errno.h>

#include "base/failure.h"
#include "printer/write_all.h"

namespace rollbook {

std::unique_ptr<WholeFilePrinter> WholeFilePrinter::Open(const std::string& path,
                                                         const PrinterOptions& options) {
  const WholeFileRules rules{
      .user_file = options.user_file, .standard_output = true, .loop = options.loop};
  return std::unique_ptr<WholeFilePrinter>(new WholeFilePrinter(WholeFile::Open(path, rules)));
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
