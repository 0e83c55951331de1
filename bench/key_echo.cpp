#include "key_echo.h"

#include "console/console.h"
#include "test_support/fake_console.h"

namespace rollbook::bench {

namespace {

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
  test_support::FakeClock clock;
  test_support::MemoryPrinterOpener printer;
  KeyStream stream(keys);
  NotingDisplay display;
  Console console(display, stream, clock, printer, true);
  console.ClearScreen();
  console.Locate(21, 25);
  console.PromptText("Choose 1-7 > ");
  return display.updates();
}

}  // namespace rollbook::bench
