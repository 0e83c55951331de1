#include "printer/printer_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "base/failure.h"

namespace rollbook {

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;
constexpr uid_t kRoot = 0;

std::string LinkTarget(const std::string& link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0) throw Failure("Device unavailable");
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// Where a link's target is reached from: its own folder, unless the target is absolute.
std::string Resolved(const std::string& link, const std::string& target) {
  if (target.starts_with('/')) return target;
  const std::filesystem::path folder = std::filesystem::path(link).parent_path();
  return folder.empty() ? target : (folder / target).string();
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return ".";
  return folder.string();
}

}  // namespace

std::string FollowPrinterLinks(const std::string& path) {
  std::string current = path;
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (info.st_uid != ::geteuid() && info.st_uid != kRoot) {
      const std::string link = current == path ? "a link" : "the link " + current;
      throw Failure("Device unavailable", link + " of another user (uid " +
                                              std::to_string(info.st_uid) + "), not followed\n");
    }
    current = Resolved(current, LinkTarget(current));
  }
  return current;
}

bool InDeviceFolder(const std::string& path) {
  const std::unique_ptr<char, decltype(&::free)> folder(::realpath(FolderOf(path).c_str(), nullptr),
                                                        &::free);
  if (folder == nullptr) return false;
  const std::string_view resolved(folder.get());
  return resolved == "/dev" || resolved.starts_with("/dev/");
}

}  // namespace rollbook
