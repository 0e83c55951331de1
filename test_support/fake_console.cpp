/*
 * Replaces keyboard and printer with in-memory ones that run on a FakeClock. The script is a queue
 * of events with absolute moments: the builder methods append through NextMoment, and Wait takes
 * from the front, moving the clock as needed. Each Device writes into its MemoryPrinterOpener, so
 * bytes and counts outlive a connection, and the opener must outlive the Device.
 */
#include "test_support/fake_console.h"

#include <signal.h>

#include <cstdio>

#include "base/failure.h"

namespace rollbook::test_support {

using std::chrono::milliseconds;

// A negative timeout waits without limit. For a key 500 ms ahead, a timeout of 200 advances the
// clock by 200 and gives NoKey; a timeout of 500 reaches the key and returns it. An overdue key
// comes at once, with the clock unmoved.
KeyEvent ScriptedKeys::Wait(milliseconds timeout) {
  const bool forever = timeout < milliseconds::zero();
  if (script_.empty()) {
    if (!forever) clock_.Advance(timeout);
    return InputClosed{};
  }
  const Step& next = script_.front();
  const auto now = clock_.Steady();
  if (next.at > now) {
    if (!forever && now + timeout < next.at) {
      clock_.Advance(timeout);
      return NoKey{};
    }
    clock_.Advance(next.at - now);
  }
  KeyEvent event = next.event;
  script_.pop_front();
  return event;
}

// Only looks: the signal stays in the script for Wait to deliver.
std::optional<int> ScriptedKeys::PendingTermination() {
  if (script_.empty() || script_.front().at > clock_.Steady()) return std::nullopt;
  if (const auto* terminated = std::get_if<Terminated>(&script_.front().event)) {
    return terminated->signal;
  }
  return std::nullopt;
}

milliseconds ScriptedKeys::NextMoment(milliseconds delay) {
  const auto base = last_moment_.value_or(clock_.Steady());
  // Counts from the later of the last scripted moment and the present, so keys added after the
  // clock has moved on are not already overdue.
  last_moment_ = std::max(base, clock_.Steady()) + delay;
  return *last_moment_;
}

ScriptedKeys& ScriptedKeys::Type(std::string_view text, milliseconds delay) {
  for (const char c : text) {
    Press(Key::Character(static_cast<std::uint8_t>(c)), delay);
    // Only the first character waits; the rest share its moment.
    delay = {};
  }
  return *this;
}

ScriptedKeys& ScriptedKeys::Press(Key key, milliseconds delay) {
  script_.push_back(Step{NextMoment(delay), key});
  return *this;
}

ScriptedKeys& ScriptedKeys::Press(KeyCode code, milliseconds delay) {
  return Press(Key::Named(code), delay);
}

ScriptedKeys& ScriptedKeys::Answer(std::string_view text, milliseconds delay) {
  // Empty text scripts no character to carry the delay, so Enter takes it.
  return Type(text, delay).Press(KeyCode::kEnter, text.empty() ? delay : milliseconds{});
}

ScriptedKeys& ScriptedKeys::Signal(int signal, milliseconds delay) {
  script_.push_back(Step{NextMoment(delay), Terminated{signal}});
  return *this;
}

class MemoryPrinterOpener::Device : public PrinterConnection {
 public:
  explicit Device(MemoryPrinterOpener& printer) : printer_(printer) {}

  void Write(std::string_view bytes) override {
    ++printer_.writes_;
    if (printer_.failure_at_) {
      // The min keeps the unsigned subtraction from wrapping when the limit is already passed.
      // With a limit of 10 and 7 bytes held, a write of 5 stores 3 and then fails.
      const auto room =
          *printer_.failure_at_ - std::min(*printer_.failure_at_, printer_.bytes_.size());
      if (bytes.size() > room) {
        printer_.bytes_.append(bytes.substr(0, room));
        throw Failure(printer_.write_failure_);
      }
    }
    printer_.bytes_.append(bytes);
    if (printer_.stop_pending_) throw ProgramEnd(EndReason::kSignal, SIGTERM);
  }
  std::size_t BlockSize() const override { return printer_.block_size_; }
  const std::atomic<bool>* StopFlag() const override { return &printer_.stop_pending_; }
  void BeginRun(std::string_view name) override {
    printer_.run_names_.push_back({std::string(name), printer_.bytes_.size()});
  }
  void EndRun() override { ++printer_.runs_ended_; }

 private:
  MemoryPrinterOpener& printer_;
};

std::unique_ptr<PrinterConnection> MemoryPrinterOpener::Open() {
  if (open_failure_) {
    auto message = std::move(*open_failure_);
    // Cleared so that only one Open fails; that attempt is not counted in opens_.
    open_failure_.reset();
    throw Failure(std::move(message));
  }
  ++opens_;
  return std::make_unique<Device>(*this);
}

void MemoryPrinterOpener::FailAfter(std::size_t bytes, std::string message) {
  failure_at_ = bytes;
  write_failure_ = std::move(message);
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      // A real line break follows the escape, so the message breaks where the printer's lines do.
      text += "\\n\n";
    } else if (byte == '\r') {
      text += "\\r";
    } else if (byte < 32 || byte >= 127 || byte == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace rollbook::test_support
