#include "printer/file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/failure.h"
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
std::unique_ptr<FilePrinter> FilePrinter::Open(const std::string& path, PrinterOptions) {
  UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, kNewFileMode));
  if (!fd.valid()) throw Failure("Device unavailable");
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw Failure("Device unavailable");
  }
  return std::unique_ptr<FilePrinter>(new FilePrinter(std::move(fd)));
}

void FilePrinter::Write(std::string_view bytes) {
  const WriteResult result = WriteAllToFile(fd_.get(), bytes);
  if (result.status == WriteResult::Status::kFailed) {
    throw Failure(std::string(FailureMessage(result.error)));
  }
  if (!result.ok()) throw Failure("Device I/O error");
}

}  // namespace rollbook
