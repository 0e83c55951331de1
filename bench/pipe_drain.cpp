#include "pipe_drain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace rollbook::bench {

namespace {
constexpr std::size_t kReadSize = std::size_t{1} << 20;
// The writer has ended when this is asked: what it wrote is in the pipe, and a reader that
// takes 1 MiB a read empties it in far less.
constexpr std::chrono::seconds kLongestDrain{10};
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
  const std::size_t before = awaited_;
  awaited_ += count;
  const auto deadline = std::chrono::steady_clock::now() + kLongestDrain;
  while (received_.load() < awaited_) {
    if (std::chrono::steady_clock::now() > deadline) {
      const std::size_t came = received_.load() - before;
      throw std::runtime_error("waited " + std::to_string(kLongestDrain.count()) + " s for " +
                               std::to_string(count) + " bytes through " + path_.string() + "; " +
                               std::to_string(came) + " came");
    }
    std::this_thread::yield();
  }
}

}  // namespace rollbook::bench
