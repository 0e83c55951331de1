#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "event_loop/event_loop.h"

namespace rollbook {

// What a whole-file output may be.
struct WholeFileRules {
  // The file it must never be (none when null): the user file, which the program only reads.
  const char* user_file = nullptr;
  // Whether "-", "/dev/stdout" and "/dev/fd/1" mean standard output (a workbook, a PDF); where
  // they do not (a database), they are refused.
  bool standard_output = false;
  // Where the copy to standard output waits for a slow reader, hearing a terminating signal.
  EventLoop* loop = nullptr;
};

// One output written whole or not at all: a workbook, the PDF pages, a database; every file the
// program writes whole opens it here. The bytes go into an unnamed file in the target's folder
// (O_TMPFILE; a hidden named one, removed again, only where the file system has no unnamed
// files), which takes the target's name at Commit, after fsync. Until then the target is as it
// was, and an output destroyed without Commit, or a process killed, leaves nothing beside it.
//
// The path is walked name by name as a printer path is (OpenPrinterPath): a link of the running
// user or of root is followed, another user's link is refused, and a link of /proc (a
// descriptor's name, such as /dev/stderr) is refused, so that what is replaced is always the
// file the path names. What was reached is judged by its descriptor: the user file (by any
// name, link or hard link), a folder, a device, a FIFO or a socket are refused. A file replaced
// keeps its permissions and, where the program may set them, its owner; a new one is made
// with 0666 less the umask. With the rules' standard output, its names make the output a
// memory file that Commit copies to standard output, whatever that is: a file opened for
// appending is appended to, never replaced; the program's terminal and the user file are
// refused.
//
// Writing: into fd(), or, for a library that opens its file by name, into Name()
// ("/proc/self/fd/N", the same file). Such a library must make no other file beside it (for
// SQLite: no journal file on disk). Every failure throws Failure, its subject the path as
// given (control bytes escaped), its reason one line.
class WholeFile {
 public:
  static WholeFile Open(const std::string& path, const WholeFileRules& rules);
  WholeFile(WholeFile&& other) noexcept = default;
  WholeFile& operator=(WholeFile&& other) noexcept = default;
  ~WholeFile();

  int fd() const { return fd_.get(); }
  std::string Name() const;
  // The output goes to standard output at Commit.
  bool to_standard_output() const { return !folder_.valid(); }
  // The subject of the output's failures: the path as given, escaped.
  const std::string& subject() const { return subject_; }

  // fsync, then the target takes the file (or standard output gets a copy of it). Once done,
  // the output is closed.
  void Commit();

 private:
  WholeFile() = default;
  [[noreturn]] void Fail(std::string reason) const;
  void PutInPlace();
  void CopyToStandardOutput();

  std::string subject_;
  UniqueFd fd_;
  // The target's folder and name; no folder for standard output.
  UniqueFd folder_;
  std::string name_;
  // A named temporary file in the folder (only where unnamed files are not had), removed
  // unless it took the target's name.
  std::string temporary_;
  // The mode and owner the finished file gets.
  mode_t mode_ = 0;
  bool keep_owner_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  // The target as judged when opened: whether it existed, and which file it was.
  bool existed_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  EventLoop* loop_ = nullptr;
  const char* user_file_ = nullptr;
};

}  // namespace rollbook
