/*
 * Moves bytes through bare open, read and write calls. Both writers open the target the same way
 * and hand their pieces to one loop that sees each through; they differ only in the cut, by fixed
 * size or by line. A failed open, read or write throws.
 */
#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace rollbook::bench {

namespace {

// Opened the way the file printer opens its file (a named pipe ignores the flags).
int OpenForAppending(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  return fd;
}

void WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0) throw std::runtime_error("write failed");
    // A write may take less than it was offered: if 4096 of 65536 bytes go, the next round offers
    // the other 61440.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::size_t ReadInBlocks(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  std::vector<char> block(kReadBlockSize);
  std::size_t total = 0;
  while (true) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) throw std::runtime_error("read failed");
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return total;
}

void WriteInBlocks(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = OpenForAppending(path);
  while (!bytes.empty()) {
    // The last block is whatever remains: 150000 bytes go as 65536, 65536 and 18928.
    const std::size_t size = std::min(bytes.size(), kWriteBlockSize);
    WriteFully(fd, bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  ::close(fd);
}

std::size_t WriteLines(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = OpenForAppending(path);
  std::size_t writes = 0;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // The line feed goes out with its line, and a tail without one is the last piece: "ab\ncd"
    // goes as 3 bytes, then 2.
    const std::size_t size = end == std::string_view::npos ? bytes.size() : end + 1;
    WriteFully(fd, bytes.substr(0, size));
    bytes.remove_prefix(size);
    ++writes;
  }
  ::close(fd);
  return writes;
}

}  // namespace rollbook::bench
