#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "console/key_source.h"
#include "terminal/key_decoder.h"
#include "terminal/signals.h"

namespace rollbook {

// What a key wait does for the terminal when a signal tells of a change to it.
struct TerminalChanges {
  // The terminal has changed its size.
  std::function<void()> resized;
  // The program was stopped and is going on again: the terminal may have been anyone's since.
  std::function<void()> continued;
};

// Keys read as bytes from a file descriptor and decoded: redirected standard input, the
// full-screen terminal in raw mode, or a terminal in its own line mode. End of file (or a
// terminal that went away) closes the input for good.
//
// The bytes are read as they arrive, also while the program is busy elsewhere (a report pass,
// a printer that holds it up, a screen slow to take its output), each with the moment it came,
// so that the Esc delay is judged by the real pauses in the typing. A reader thread does that
// and nothing else: it only moves bytes into a bounded store; every key is decoded and acted on
// by the program's own thread. Once the store holds kHeldBytes, the reader waits for room and
// the rest stays where it was, as in a keyboard's own buffer.
class FdKeySource : public KeySource {
 public:
  static constexpr std::size_t kHeldBytes = 4096;

  FdKeySource(int fd, SignalWatch& signals, TerminalChanges changes = {});
  ~FdKeySource() override;
  FdKeySource(const FdKeySource&) = delete;
  FdKeySource& operator=(const FdKeySource&) = delete;

  KeyEvent Wait(std::chrono::milliseconds timeout) override;
  std::optional<int> PendingTermination() override { return signals_.Termination(); }
  // The key strings of the terminal's own description.
  void SetTerminalKeys(std::vector<TerminalKey> keys) { decoder_.SetTerminalKeys(std::move(keys)); }

 private:
  struct Arrival {
    std::string bytes;
    std::chrono::milliseconds at;
  };

  void ReadInBackground(const std::stop_token& stop);
  // Reads what is waiting on the descriptor now, without blocking; under `lock_`.
  void ReadWaiting();
  // Hands every byte that has arrived to the decoder; true once the input has ended.
  bool TakeArrivals();
  // Sleeps up to `wait`, or until the reader has brought bytes or a signal came.
  void AwaitArrival(std::chrono::milliseconds wait);

  int fd_;
  SignalWatch& signals_;
  TerminalChanges changes_;
  KeyDecoder decoder_;
  // The reader wakes the program's thread through this pipe, and is stopped through the other.
  UniqueFd arrived_read_;
  UniqueFd arrived_write_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::mutex lock_;
  std::condition_variable_any room_;
  std::deque<Arrival> arrivals_;
  std::size_t held_ = 0;
  bool ended_ = false;
  // The last read was refused: a terminal read from the background.
  bool refused_ = false;
  std::jthread reader_;
};

}  // namespace rollbook
