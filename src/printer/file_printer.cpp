#include "printer/file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/failure.h"
#include "printer/printer_guard.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

constexpr mode_t kNewFileMode = 0644;

// A full disk refuses the write the way a printer reports a write fault, so it is told as
// one; anything else the file system reports is an unclassified failure.
std::string_view FailureMessage(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Device fault";
    default:
      return "Device I/O error";
  }
}

}  // namespace

// A regular file never stalls a write, so the options' no-progress timeout has no use here.
std::unique_ptr<FilePrinter> FilePrinter::Open(const std::string& path, PrinterOptions options) {
  UniqueFd fd = OpenFile(path, options);
  return std::unique_ptr<FilePrinter>(new FilePrinter(path, std::move(options), std::move(fd)));
}

// Non-blocking only so that a named pipe put in the file's place is refused at once instead of
// waiting for a reader; a regular file ignores the flag.
UniqueFd FilePrinter::OpenFile(const std::string& path, const PrinterOptions& options) {
  UniqueFd fd(::open(path.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                     kNewFileMode));
  if (!fd.valid()) throw Failure("Device unavailable", SystemError{errno});
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw Failure("Device unavailable");
  }
  RefuseOwnFiles(fd.get(), options);
  return fd;
}

void FilePrinter::EndRun() { fd_.Reset(); }

void FilePrinter::Write(std::string_view bytes) {
  if (!fd_.valid()) fd_ = OpenFile(path_, options_);
  const WriteResult result = WriteAllToFile(fd_.get(), bytes);
  if (result.status == WriteResult::Status::kFailed) {
    throw Failure(std::string(FailureMessage(result.error)), SystemError{result.error});
  }
  if (!result.ok()) throw Failure("Device I/O error");
}

}  // namespace rollbook
