#include "printer/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "base/failure.h"
#include "event_loop/signal_policy.h"
#include "printer/printer_path.h"
#include "printer/printer_setting.h"
#include "printer/standard_output_printer.h"

namespace rollbook {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// Names tried for a named temporary file before giving up on a folder full of them.
constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyBlock = 64 * 1024;

[[noreturn]] void Refuse(const std::string& subject, std::string reason) {
  Failure failure("Device unavailable", reason + "\n");
  failure.set_subject(subject);
  throw failure;
}

[[noreturn]] void RefuseFor(const std::string& subject, int error) {
  Refuse(subject, std::strerror(error));
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsUserFile(const struct stat& info, const char* user_file) {
  struct stat user {};
  return user_file != nullptr && ::stat(user_file, &user) == 0 && SameFile(info, user);
}

// A hidden name in `folder` not taken yet, short enough for any file system: the target's
// name may already be as long as a name can be.
std::string TemporaryName() {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string name = ".rollbook-";
  for (int letter = 0; letter < 8; ++letter) name += kLetters[pick(random)];
  return name;
}

// A file in `folder` with no name (O_TMPFILE); nothing is left of it if the program dies.
UniqueFd OpenUnnamed(int folder) {
  return UniqueFd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

// Where the file system has no unnamed files: a hidden named one, `name` set to its name.
UniqueFd OpenNamed(int folder, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = TemporaryName();
    UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

WholeFile WholeFile::Open(const std::string& path, const WholeFileRules& rules) {
  WholeFile file;
  file.subject_ = path.empty() ? "''" : EscapedSetting(path);
  file.loop_ = rules.loop;
  file.user_file_ = rules.user_file;
  if (path.empty()) Refuse(file.subject_, "no file named");
  if (IsStandardOutputName(path)) {
    if (!rules.standard_output) Refuse(file.subject_, "standard output is no file for this");
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0) RefuseFor("standard output", errno);
    if (::isatty(STDOUT_FILENO) == 1) Refuse("standard output", "a terminal, not written to");
    if (IsUserFile(output, rules.user_file))
      Refuse("standard output", "the user file is never written");
    file.fd_ = UniqueFd(::memfd_create("rollbook-output", MFD_CLOEXEC));
    if (!file.fd_.valid()) RefuseFor(file.subject_, errno);
    return file;
  }
  OpenedPath opened;
  try {
    opened = OpenPrinterPath(path, PathLinks::kOwnButDescriptors);
  } catch (Failure& failure) {
    failure.set_subject(file.subject_);
    throw;
  }
  if (opened.object.valid()) {
    const struct stat& info = opened.info;
    if (S_ISDIR(info.st_mode)) RefuseFor(file.subject_, EISDIR);
    if (!S_ISREG(info.st_mode)) Refuse(file.subject_, "not a regular file");
    if (IsUserFile(info, rules.user_file)) Refuse(file.subject_, "the user file is never written");
    file.existed_ = true;
    file.device_ = info.st_dev;
    file.inode_ = info.st_ino;
    file.mode_ = info.st_mode & kPermissionBits;
    file.keep_owner_ = info.st_uid != ::geteuid() || info.st_gid != ::getegid();
    file.owner_ = info.st_uid;
    file.group_ = info.st_gid;
  } else {
    if (opened.in_device_folder) Refuse(file.subject_, "no new file is made among the devices");
    if (path.ends_with('/')) RefuseFor(file.subject_, ENOENT);
    file.mode_ = NewFileMode();
  }
  file.folder_ = std::move(opened.folder);
  file.name_ = std::move(opened.name);
  file.fd_ = OpenUnnamed(file.folder_.get());
  if (!file.fd_.valid() && NoUnnamedFiles(errno)) {
    file.fd_ = OpenNamed(file.folder_.get(), file.temporary_);
  }
  if (!file.fd_.valid()) RefuseFor(file.subject_, errno);
  return file;
}

WholeFile::~WholeFile() {
  if (fd_.valid() && !temporary_.empty()) ::unlinkat(folder_.get(), temporary_.c_str(), 0);
}

std::string WholeFile::Name() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

void WholeFile::Fail(std::string reason) const {
  Failure failure("Device I/O error", reason + "\n");
  failure.set_subject(subject_);
  throw failure;
}

void WholeFile::Commit() {
  if (!fd_.valid()) return;
  if (to_standard_output()) {
    CopyToStandardOutput();
  } else {
    PutInPlace();
  }
  fd_.Reset();
}

void WholeFile::CopyToStandardOutput() {
  std::string block(kCopyBlock, '\0');
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd_.get(), block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(std::strerror(errno));
    if (got == 0) return;
    WriteStandardOutput(std::string_view(block.data(), static_cast<std::size_t>(got)), loop_);
    at += got;
  }
}

void WholeFile::PutInPlace() {
  // The owner first: a change of owner clears the set-user-ID bits the mode then sets again.
  // Where the program may not give the file the old owner, it stays the running user's.
  if (keep_owner_ && ::fchown(fd_.get(), owner_, group_) != 0 && errno != EPERM) {
    Fail(std::strerror(errno));
  }
  if (::fchmod(fd_.get(), mode_) != 0) Fail(std::strerror(errno));
  {
    // A signal that came before ends the run here, one during the sync ends the process:
    // either way the target stays as it was.
    const LongLibraryCall syncing;
    // On the disk before it takes the name: a crash leaves the old file or the whole new one.
    if (::fsync(fd_.get()) != 0) Fail(std::strerror(errno));
  }
  // The name is what was judged at the start: the same file, or still none, and never a
  // device or the user file put there since.
  struct stat now {};
  const bool present = ::fstatat(folder_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (present && (!S_ISREG(now.st_mode) || IsUserFile(now, user_file_) ||
                  (existed_ && (now.st_dev != device_ || now.st_ino != inode_)))) {
    Fail("changed while it was written, left as it is");
  }
  const std::string self = Name();
  if (temporary_.empty()) {
    // An unnamed file takes the name itself where there is none, else a hidden name first,
    // which the rename then puts over the old file.
    if (present) temporary_ = TemporaryName();
    const std::string& first = present ? temporary_ : name_;
    // By the descriptor itself where the program may (CAP_DAC_READ_SEARCH), else through /proc.
    if (::linkat(fd_.get(), "", folder_.get(), first.c_str(), AT_EMPTY_PATH) != 0 &&
        ::linkat(AT_FDCWD, self.c_str(), folder_.get(), first.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      if (present) temporary_.clear();
      Fail(std::strerror(error));
    }
    if (!present) return;
  }
  if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str()) != 0) {
    Fail(std::strerror(errno));
  }
  temporary_.clear();
  // The new name on the disk as well.
  const UniqueFd folder(::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
}

}  // namespace rollbook
