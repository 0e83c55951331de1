#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "event_loop/event_loop.h"
#include "keys/key_source.h"
#include "terminal/key_decoder.h"

namespace rollbook {

// Keys read as bytes from a file descriptor and decoded: redirected standard input, the
// full-screen terminal in raw mode, or a terminal in its own line mode. End of file (or a
// terminal that went away) closes the input for good.
//
// Once StartReading has been called, the event loop reads the bytes whenever the program
// waits (for a key, a pause, a printer that holds it up, a screen slow to take its output) and
// between blocks of records, each with the moment it came, so that the Esc delay is judged by
// the real pauses in the typing. One thread, one reader. The decoder holds at most kHeldBytes
// bytes not yet made keys; the rest stays where it was, as in a keyboard's own buffer.
class FdKeySource : public KeySource, public InputWatcher {
 public:
  static constexpr std::size_t kHeldBytes = 4096;

  FdKeySource(int fd, EventLoop& loop);
  ~FdKeySource() override;
  FdKeySource(const FdKeySource&) = delete;
  FdKeySource& operator=(const FdKeySource&) = delete;

  // From now on the loop reads this keyboard whenever it waits.
  void StartReading();
  // Ctrl+Z (a terminal in raw mode sends it as a byte) is a stop, recorded as it is read, as
  // SIGTSTP is: never a key, and never held up behind the keys typed before it.
  void StopOnCtrlZ() { stop_on_ctrl_z_ = true; }

  KeyEvent Wait(std::chrono::milliseconds timeout) override;
  std::optional<int> PendingTermination() override { return loop_.Termination(); }
  void CollectInput() override { loop_.ReadInputNow(); }
  // The key strings of the terminal's own description.
  void SetTerminalKeys(std::vector<TerminalKey> keys) { decoder_.SetTerminalKeys(std::move(keys)); }

  int input_fd() const override { return fd_; }
  bool WantsInput() const override;
  void ReadInput() override;

 private:
  // What a recorded signal makes of a key wait: Terminated, or the Break key for SIGINT.
  std::optional<KeyEvent> TakeEvent();
  int fd_;
  EventLoop& loop_;
  KeyDecoder decoder_;
  bool stop_on_ctrl_z_ = false;
  bool reading_ = false;
  bool ended_ = false;
  // The last read was refused (a terminal read from the background), at this moment.
  std::optional<std::chrono::milliseconds> refused_at_;
};

}  // namespace rollbook
