/*
 * Walks a printer path one name at a time, opening each name from the descriptor of the folder
 * reached before it. The names still to walk wait in a queue, and a link's target is put at its
 * front, so links are judged before they are followed. The walk ends with an O_PATH descriptor and
 * its stat data, or with an invalid descriptor when just the last name is missing.
 * ReopenForWriting then turns that descriptor into one that can be written.
 */
#include "printer/printer_path.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <deque>
#include <string_view>

#include "base/failure.h"
#include "printer/printer_setting.h"

namespace rollbook {

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;
constexpr uid_t kRoot = 0;
// With O_PATH and O_NOFOLLOW together, a link opens as the link itself instead of failing, so
// fstat can tell its type and owner. O_PATH does not open the device behind a name.
constexpr int kWalkFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void Unavailable(int error) {
  throw Failure("Device unavailable", SystemError{error});
}

// The names of `path` in order; empty names and "." left out.
void AddNames(std::string_view path, std::deque<std::string>& names) {
  // Gathered apart and inserted as one block to keep their order: target "a/b" with "c" still
  // waiting gives a, b, c.
  std::deque<std::string> added;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (!name.empty() && name != ".") added.emplace_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  names.insert(names.begin(), added.begin(), added.end());
}

UniqueFd OpenFolder(const char* path) {
  UniqueFd folder(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) Unavailable(errno);
  return folder;
}

std::string CurrentFolder() {
  std::string folder(PATH_MAX, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return "";
  folder.resize(folder.find('\0'));
  return folder;
}

std::string LinkTarget(const UniqueFd& link) {
  std::string target(PATH_MAX, '\0');
  // The empty name reads the link the descriptor holds, whatever its name leads to by now. No NUL
  // is written, so the length sets the end.
  const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size());
  if (length < 0) Unavailable(errno);
  if (length == 0) Unavailable(ENOENT);
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// `first` is set when the setting's own last name is the link; the message then need not name it.
void RefuseOthersLink(const struct stat& link, std::string_view name, bool first) {
  if (link.st_uid == ::geteuid() || link.st_uid == kRoot) return;
  const std::string which = first ? "a link" : "the link " + EscapedSetting(name);
  throw Failure("Device unavailable", which + " of another user (uid " +
                                          std::to_string(link.st_uid) + "), not followed\n");
}

// A link of /proc: its target is an open file's name, not a path to walk.
void RefuseDescriptorLink(const UniqueFd& link, std::string_view name) {
  struct statfs system {};
  if (::fstatfs(link.get(), &system) != 0 || system.f_type != PROC_SUPER_MAGIC) return;
  throw Failure("Device unavailable",
                "the link " + EscapedSetting(name) + " names an open file, not followed\n");
}

// The canonical path of the folder walked into, for telling /dev apart.
class FolderPath {
 public:
  void Reset(std::string path) { path_ = std::move(path); }
  void Enter(std::string_view name) {
    // Cutting the text at the last slash is right because links are never entered, only their
    // targets: "/dev/pts" becomes "/dev", and "/dev" becomes "/".
    if (name == "..") {
      const auto slash = path_.rfind('/');
      path_.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    } else {
      if (!path_.ends_with('/')) path_ += '/';
      path_ += name;
    }
  }
  // The slash in the prefix keeps a folder such as "/devices" out.
  bool InDeviceFolder() const { return path_ == "/dev" || path_.starts_with("/dev/"); }

 private:
  std::string path_;
};

}  // namespace

OpenedPath OpenPrinterPath(const std::string& path, PathLinks links) {
  if (path.empty()) Unavailable(ENOENT);
  std::deque<std::string> names;
  AddNames(path, names);
  OpenedPath opened;
  FolderPath folder_path;
  const bool absolute = path.starts_with('/');
  opened.folder = OpenFolder(absolute ? "/" : ".");
  folder_path.Reset(absolute ? "/" : CurrentFolder());
  // The last name of a path ending in "/" (or of "/" itself) is the folder.
  if (names.empty() || path.ends_with('/')) names.emplace_back(".");
  int followed = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    UniqueFd object(::openat(opened.folder.get(), name.c_str(), kWalkFlags));
    if (!object.valid()) {
      // Only the last name may be missing. For "new/" the added "." still waits, so a missing
      // "new" is refused here.
      if (errno == ENOENT && names.empty()) {
        opened.name = name;
        opened.in_device_folder = folder_path.InDeviceFolder();
        return opened;
      }
      Unavailable(errno);
    }
    struct stat info {};
    if (::fstat(object.get(), &info) != 0) Unavailable(errno);
    if (S_ISLNK(info.st_mode)) {
      if (++followed > kMostLinks) Unavailable(ELOOP);
      RefuseOthersLink(info, name, followed == 1 && names.empty());
      if (links == PathLinks::kOwnButDescriptors) RefuseDescriptorLink(object, name);
      const std::string target = LinkTarget(object);
      // A relative target goes on from the folder that holds the link, which `opened.folder` still
      // is.
      if (target.starts_with('/')) {
        opened.folder = OpenFolder("/");
        folder_path.Reset("/");
      }
      AddNames(target, names);
      // A target such as "/" or "." adds no names; the folder itself is then the result.
      if (names.empty()) names.emplace_back(".");
      continue;
    }
    if (names.empty()) {
      opened.object = std::move(object);
      opened.info = info;
      opened.name = name;
      opened.in_device_folder = folder_path.InDeviceFolder();
      return opened;
    }
    if (!S_ISDIR(info.st_mode)) Unavailable(ENOTDIR);
    opened.folder = std::move(object);
    folder_path.Enter(name);
  }
  // Not reached: a turn that takes the last name returns, throws or refills the queue.
  Unavailable(ENOENT);
}

UniqueFd ReopenForWriting(const OpenedPath& opened, int flags) {
  // Needs a valid `opened.object`. O_NOCTTY keeps a terminal opened here from becoming the
  // controlling one.
  const std::string self = "/proc/self/fd/" + std::to_string(opened.object.get());
  UniqueFd fd(::open(self.c_str(), flags | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid() && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    // Without /proc: by name, refused unless it is still the file that was judged.
    fd = UniqueFd(::openat(opened.folder.get(), opened.name.c_str(),
                           flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    struct stat now {};
    // An inode number is unique only within its device, so both are compared.
    if (fd.valid() && (::fstat(fd.get(), &now) != 0 || now.st_dev != opened.info.st_dev ||
                       now.st_ino != opened.info.st_ino)) {
      Unavailable(ESTALE);
    }
  }
  if (!fd.valid()) Unavailable(errno);
  return fd;
}

}  // namespace rollbook
