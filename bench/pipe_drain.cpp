/*
 * Empties a named pipe on a thread of its own and counts the bytes, so a writer can wait until
 * they are taken.
 */
#include "pipe_drain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace rollbook::bench {

namespace {
constexpr std::size_t kReadSize = std::size_t{1} << 20;
}  // namespace

PipeDrain::PipeDrain(std::filesystem::path path) : path_(std::move(path)) {
  std::filesystem::remove(path_);
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path_.string());
  // A blocking open would wait here for a writer; this one succeeds at once, and the writing end
  // then finds its reader.
  reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  keeper_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (reader_ < 0 || keeper_ < 0) throw std::runtime_error("cannot open " + path_.string());
  // With a writer always there, the reader can block in its reads.
  ::fcntl(reader_, F_SETFL, 0);
  thread_ = std::thread([this] { Read(); });
}

PipeDrain::~PipeDrain() {
  ::close(keeper_);
  // The reader's loop ends once no writer is left, so others must have closed the pipe too.
  thread_.join();
  ::close(reader_);
  std::filesystem::remove(path_);
}

void PipeDrain::Read() {
  std::vector<char> buffer(kReadSize);
  while (true) {
    const ssize_t got = ::read(reader_, buffer.data(), buffer.size());
    if (got <= 0) return;
    received_.fetch_add(static_cast<std::size_t>(got));
  }
}

void PipeDrain::AwaitDrained(std::size_t count) {
  // The target adds up over calls: 100 and then 50 wait for 150 bytes in all.
  awaited_ += count;
  while (received_.load() < awaited_) std::this_thread::yield();
}

}  // namespace rollbook::bench
