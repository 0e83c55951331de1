#pragma once

#include <chrono>
#include <cstdint>

#include "keys/key_source.h"

namespace rollbook::bench {

// Keys that come one at a time while the console waits for one, at no cost of their own: the
// cost measured is the console's and its display's. A look for keys already waiting finds none.
class KeyStream : public KeySource {
 public:
  explicit KeyStream(int keys) : left_(keys) {}

  KeyEvent Wait(std::chrono::milliseconds timeout) override {
    if (timeout != kForever) return NoKey{};
    if (left_ < 0) return InputClosed{};
    if (left_-- == 0) return Key::Named(KeyCode::kEnter);
    letter_next_ = !letter_next_;
    return letter_next_ ? Key::Character('a') : Key::Named(KeyCode::kBackspace);
  }

 private:
  int left_;
  bool letter_next_ = false;
};

// Types `keys` keys at a prompt (a letter and Backspace in turn, so the answer never grows)
// and Enter, through the console with a display that only takes note of each update. Returns
// how many times the display was brought up to date.
std::int64_t TypeAtPrompt(int keys);

}  // namespace rollbook::bench
