#include "printer/whole_file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/failure.h"
#include "printer/printer_guard.h"
#include "printer/printer_setting.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kPermissionBits = 07777;

[[noreturn]] void Refuse(const std::string& path, Failure failure) {
  failure.set_subject(EscapedSetting(path));
  throw failure;
}

// The permissions the finished file gets: those of the file it replaces, if any.
mode_t TargetMode(const std::string& path, const PrinterOptions& options) {
  struct stat target {};
  if (::lstat(path.c_str(), &target) != 0) {
    if (errno == ENOENT) return kNewFileMode;
    Refuse(path, Failure("Device unavailable", SystemError{errno}));
  }
  if (S_ISDIR(target.st_mode)) Refuse(path, Failure("Device unavailable", SystemError{EISDIR}));
  // A link at the name is replaced by the file, whatever it leads to.
  if (S_ISLNK(target.st_mode)) return kNewFileMode;
  if (!S_ISREG(target.st_mode)) {
    Refuse(path, Failure("Device unavailable", "not a regular file\n"));
  }
  const UniqueFd existing(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (existing.valid()) {
    try {
      RefuseOwnFiles(existing.get(), options);
    } catch (const Failure&) {
      Refuse(path, Failure("Device unavailable", "the user file is never written\n"));
    }
  }
  return target.st_mode & kPermissionBits;
}

// "folder/.name.XXXXXX": hidden beside the target, on the same file system, so that the
// rename that puts it in place is atomic.
std::string TemporaryPattern(const std::string& path) {
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  return (folder / ("." + target.filename().string() + ".XXXXXX")).string();
}

}  // namespace

std::unique_ptr<WholeFilePrinter> WholeFilePrinter::Open(const std::string& path,
                                                         const PrinterOptions& options) {
  if (path.empty() || path.ends_with('/')) {
    Refuse(path, Failure("Device unavailable", SystemError{EISDIR}));
  }
  const mode_t mode = TargetMode(path, options);
  std::string temporary = TemporaryPattern(path);
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) Refuse(path, Failure("Device unavailable", SystemError{errno}));
  auto printer = std::unique_ptr<WholeFilePrinter>(
      new WholeFilePrinter(path, std::move(temporary), std::move(fd)));
  if (::fchmod(printer->fd_.get(), mode) != 0) printer->Fail("Device I/O error", errno);
  return printer;
}

WholeFilePrinter::~WholeFilePrinter() {
  if (fd_.valid()) ::unlink(temporary_.c_str());
}

void WholeFilePrinter::Fail(std::string message, int error) const {
  Refuse(path_, Failure(std::move(message), SystemError{error}));
}

void WholeFilePrinter::Write(std::string_view bytes) {
  if (!fd_.valid()) Fail("Device I/O error", EBADF);
  const WriteResult result = WriteAllToFile(fd_.get(), bytes);
  if (!result.ok()) Fail(std::string(FileWriteFailure(result.error)), result.error);
}

void WholeFilePrinter::EndRun() {
  if (!fd_.valid()) return;
  // On the disk before it takes the name: a crash leaves the old file or the whole new one.
  if (::fsync(fd_.get()) != 0) Fail("Device I/O error", errno);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) Fail("Device I/O error", errno);
  fd_.Reset();
}

}  // namespace rollbook
