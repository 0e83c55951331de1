#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "console/key_source.h"
#include "terminal/key_decoder.h"
#include "terminal/signals.h"

namespace rollbook {

// Keys read as bytes from a file descriptor and decoded: redirected standard input, the
// full-screen terminal in raw mode, or a terminal in its own line mode. End of file (or a
// terminal that went away) closes the input for good.
class FdKeySource : public KeySource {
 public:
  // `resized`, when given, runs in the wait whenever the terminal has changed its size.
  FdKeySource(int fd, SignalWatch& signals, std::function<void()> resized = {})
      : fd_(fd), signals_(signals), resized_(std::move(resized)) {}

  KeyEvent Wait(std::chrono::milliseconds timeout) override;

 private:
  using Clock = std::chrono::steady_clock;

  std::chrono::milliseconds Quiet() const;
  // Waits at most `wait` (negative: no limit) for bytes and feeds what came to the decoder.
  void ReadSome(std::chrono::milliseconds wait);

  int fd_;
  SignalWatch& signals_;
  std::function<void()> resized_;
  KeyDecoder decoder_;
  Clock::time_point last_byte_ = Clock::now();
  bool closed_ = false;
};

}  // namespace rollbook
