#include "key_echo.h"

#include "console/console.h"
#include "console/testing/fake_console.h"

namespace rollbook::bench {

namespace {

// Keys that come one at a time while the console waits for one, at no cost of their own: the
// cost measured is the console's alone. A look for keys already waiting finds none.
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

// Looks at what changed the way a painter would: the cursor row and the screen's version.
class NotingDisplay : public Display {
 public:
  void Show(const Screen& screen) override {
    ++updates_;
    seen_ += screen.version() + static_cast<std::uint8_t>(screen.Row(screen.row())[0]);
  }
  std::int64_t updates() const { return updates_; }

 private:
  std::int64_t updates_ = 0;
  std::uint64_t seen_ = 0;
};

}  // namespace

std::int64_t TypeAtPrompt(int keys) {
  testing::FakeClock clock;
  testing::MemoryPrinter printer;
  KeyStream stream(keys);
  NotingDisplay display;
  Console console(display, stream, clock, printer, true);
  console.ClearScreen();
  console.Locate(21, 25);
  console.PromptText("Choose 1-7 > ");
  return display.updates();
}

}  // namespace rollbook::bench
