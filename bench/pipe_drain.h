#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace rollbook::bench {

// A named pipe with a reader at its other end that takes everything as fast as it comes, in
// reads of 1 MiB, as `cat > /dev/null` would. Writers open and close it as they like: the
// pipe keeps a writer of its own open, so the reader never sees an end until this goes.
class PipeDrain {
 public:
  explicit PipeDrain(std::filesystem::path path);
  ~PipeDrain();
  PipeDrain(const PipeDrain&) = delete;
  PipeDrain& operator=(const PipeDrain&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Waits until the reader has taken `count` more bytes than it had at the last call; throws,
  // saying what it waited for, when they have not come within seconds.
  void AwaitDrained(std::size_t count);

 private:
  void Read();

  std::filesystem::path path_;
  int reader_ = -1;
  int keeper_ = -1;
  std::atomic<std::size_t> received_{0};
  std::size_t awaited_ = 0;
  std::thread thread_;
};

}  // namespace rollbook::bench
