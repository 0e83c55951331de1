#pragma once

#include <chrono>
#include <optional>
#include <variant>

#include "base/deadline.h"
#include "keys/key.h"

namespace rollbook {

// The keyboard ran dry: input ended (end of file on redirected input, the terminal gone).
struct InputClosed {};
// A signal that ends the program (SIGTERM, SIGHUP, SIGUSR1 ...) arrived while waiting.
struct Terminated {
  int signal = 0;
};
// Nothing arrived within the time allowed.
struct NoKey {};

using KeyEvent = std::variant<Key, NoKey, InputClosed, Terminated>;

// The operator's keyboard.
class KeySource {
 public:
  static constexpr std::chrono::milliseconds kForever = Deadline::kNever;
  virtual ~KeySource() = default;
  // Waits at most `timeout` (kForever: no limit) for the next key press.
  virtual KeyEvent Wait(std::chrono::milliseconds timeout) = 0;
  // The signal that ends the program, once one has come: looked at also between keys that
  // were typed ahead, which need no wait.
  virtual std::optional<int> PendingTermination() { return std::nullopt; }
  // Takes in the bytes that have arrived, without waiting: called between blocks of work, so
  // that each keeps the moment it came.
  virtual void CollectInput() {}
};

}  // namespace rollbook
