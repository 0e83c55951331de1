#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace rollbook {

// Owns one open file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Without this test, a self-move would close the descriptor and then keep -1.
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Whether the process may open `count` more files now: a library that opens files of its own
// (the workbook's, the font's) is asked to start only then, so that it does not fail with lines
// of its own on standard error or a wrong reason.
inline bool HasSpareDescriptors(int count) {
  std::vector<UniqueFd> spare;
  for (int taken = 0; taken < count; ++taken) {
    spare.emplace_back(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!spare.back().valid()) return false;
  }
  return true;
}

}  // namespace rollbook
