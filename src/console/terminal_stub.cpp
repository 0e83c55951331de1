// Temporary: plain text out, bytes in.
#include <unistd.h>

#include <cstdio>

#include "console/terminal.h"

namespace rollbook {
namespace {
// One object plays all four parts, so the references and the observer pointer it hands out are
// valid only as long as the session. Text goes out a row at a time through RowDone, which is why
// Show has nothing to draw.
class PlainSession : public TerminalSession, public Display, public KeySource, public RowObserver {
 public:
  Display& display() override { return *this; }
  KeySource& keys() override { return *this; }
  bool interactive() const override { return false; }
  void Finish(const Screen&) override {}
  void Show(const Screen&) override {}
  RowObserver* row_observer() override { return this; }
  void RowDone(std::string_view row) override {
    std::fwrite(row.data(), 1, row.size(), stdout);
    std::fputc('\n', stdout);
  }
  KeyEvent Wait(std::chrono::milliseconds) override {
    char c;
    // End of file (0) and an error (-1) both count as closed input.
    if (::read(0, &c, 1) != 1) return InputClosed{};
    if (c == '\n' || c == '\r') return Key::Named(KeyCode::kEnter);
    // Where char is signed, byte 0xE9 would be -23; the cast makes it 233.
    return Key::Character(static_cast<std::uint8_t>(c));
  }
};
}  // namespace
std::unique_ptr<TerminalSession> TerminalSession::Start() { return std::make_unique<PlainSession>(); }
}  // namespace rollbook
