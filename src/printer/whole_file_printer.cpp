#include "printer/whole_file_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "base/failure.h"
#include "printer/printer_guard.h"
#include "printer/printer_path.h"
#include "printer/printer_setting.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kPermissionBits = 07777;
// Names tried for the temporary file before giving up on a folder full of them.
constexpr int kNameAttempts = 100;

[[noreturn]] void Refuse(const std::string& path, Failure failure) {
  failure.set_subject(EscapedSetting(path));
  throw failure;
}

// The permissions the finished file gets: those of the file it replaces, if any.
mode_t TargetMode(const std::string& path, const OpenedPath& opened,
                  const PrinterOptions& options) {
  if (!opened.object.valid()) return kNewFileMode;
  if (S_ISDIR(opened.info.st_mode)) {
    Refuse(path, Failure("Device unavailable", SystemError{EISDIR}));
  }
  if (!S_ISREG(opened.info.st_mode)) {
    Refuse(path, Failure("Device unavailable", "not a regular file\n"));
  }
  try {
    RefuseOwnFiles(opened.object.get(), options);
  } catch (const Failure&) {
    Refuse(path, Failure("Device unavailable", "the user file is never written\n"));
  }
  return opened.info.st_mode & kPermissionBits;
}

// ".name.XXXXXX" in `folder`, made by this call: hidden beside the target, on the same file
// system, so that the rename that puts it in place is atomic.
UniqueFd CreateTemporary(int folder, const std::string& name, std::string& temporary) {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = "." + name + ".";
    for (int letter = 0; letter < 6; ++letter) temporary += kLetters[pick(random)];
    UniqueFd fd(::openat(folder, temporary.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

}  // namespace

std::unique_ptr<WholeFilePrinter> WholeFilePrinter::Open(const std::string& path,
                                                         const PrinterOptions& options) {
  if (path.empty() || path.ends_with('/')) {
    Refuse(path, Failure("Device unavailable", SystemError{EISDIR}));
  }
  OpenedPath opened;
  try {
    opened = OpenPrinterPath(path);
  } catch (Failure& failure) {
    Refuse(path, std::move(failure));
  }
  const mode_t mode = TargetMode(path, opened, options);
  std::string temporary;
  UniqueFd fd = CreateTemporary(opened.folder.get(), opened.name, temporary);
  if (!fd.valid()) Refuse(path, Failure("Device unavailable", SystemError{errno}));
  auto printer = std::unique_ptr<WholeFilePrinter>(new WholeFilePrinter(
      path, std::move(opened.folder), std::move(opened.name), std::move(temporary), std::move(fd)));
  if (::fchmod(printer->fd_.get(), mode) != 0) printer->Fail("Device I/O error", errno);
  return printer;
}

WholeFilePrinter::~WholeFilePrinter() {
  if (fd_.valid()) ::unlinkat(folder_.get(), temporary_.c_str(), 0);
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
  if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str()) != 0) {
    Fail("Device I/O error", errno);
  }
  fd_.Reset();
}

}  // namespace rollbook
