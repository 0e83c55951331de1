#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "keys/key_source.h"
#include "printer_channel/printer_channel.h"
#include "screen/display.h"

namespace rollbook::test_support {

// A clock that moves only when told to (or when scripted keys are waited for).
class FakeClock : public Clock {
 public:
  LocalTime Now() const override { return local_; }
  std::chrono::milliseconds Steady() const override { return steady_; }
  void Advance(std::chrono::milliseconds by) { steady_ += by; }
  void SetLocal(LocalTime local) { local_ = local; }

 private:
  LocalTime local_{2001, 3, 5, 9, 5, 7, 0};
  std::chrono::milliseconds steady_{1'000'000};
};

// Keys pressed at given moments. Waiting for a key takes no wall time: the fake clock jumps to
// the key's moment, or by the whole timeout when no key comes within it. After the last key
// the input is closed.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(FakeClock& clock) : clock_(clock) {}

  KeyEvent Wait(std::chrono::milliseconds timeout) override;
  // A scripted signal whose moment has come, with no key scripted before it.
  std::optional<int> PendingTermination() override;

  // Keys pressed `delay` after the previous scripted key (or at once).
  ScriptedKeys& Type(std::string_view text, std::chrono::milliseconds delay = {});
  ScriptedKeys& Press(Key key, std::chrono::milliseconds delay = {});
  ScriptedKeys& Press(KeyCode code, std::chrono::milliseconds delay = {});
  // Typed text followed by Enter.
  ScriptedKeys& Answer(std::string_view text, std::chrono::milliseconds delay = {});
  // A terminating signal at this point of the script.
  ScriptedKeys& Signal(int signal, std::chrono::milliseconds delay = {});

  std::size_t left() const { return script_.size(); }

 private:
  struct Step {
    std::chrono::milliseconds at;
    KeyEvent event;
  };
  std::chrono::milliseconds NextMoment(std::chrono::milliseconds delay);

  FakeClock& clock_;
  std::deque<Step> script_;
  std::optional<std::chrono::milliseconds> last_moment_;
};

// The printer as a byte string in memory, with failures to order.
class MemoryPrinterOpener : public PrinterOpener {
 public:
  std::unique_ptr<PrinterConnection> Open() override;

  const std::string& bytes() const { return bytes_; }
  int opens() const { return opens_; }
  int writes() const { return writes_; }
  int runs_ended() const { return runs_ended_; }
  // A run name the device was told, and how many bytes it had taken by then.
  struct RunName {
    std::string name;
    std::size_t at_byte = 0;
    bool operator==(const RunName&) const = default;
  };
  const std::vector<RunName>& run_names() const { return run_names_; }

  // The next Open fails with this stop message.
  void FailOpen(std::string message) { open_failure_ = std::move(message); }
  // Once this many bytes have been taken, writes fail with the message.
  void FailAfter(std::size_t bytes, std::string message);
  // The device takes whole lines in blocks of this many bytes (0: each line as it ends).
  void set_block_size(std::size_t bytes) { block_size_ = bytes; }
  // From now on the device has a stop pending: its next write ends the program for SIGTERM,
  // once it has taken the bytes.
  void StopPending() { stop_pending_ = true; }

 private:
  class Device;

  std::string bytes_;
  int opens_ = 0;
  int writes_ = 0;
  int runs_ended_ = 0;
  std::vector<RunName> run_names_;
  std::optional<std::string> open_failure_;
  std::optional<std::size_t> failure_at_;
  std::string write_failure_;
  std::size_t block_size_ = 0;
  std::atomic<bool> stop_pending_{false};
};

// A display that shows nothing: tests read the screen model.
class NoDisplay : public Display {
 public:
  void Show(const Screen&) override {}
};

// Everything a whole flow needs, in memory.
struct TestConsole {
  explicit TestConsole(bool interactive = true)
      : console(display, keys, clock, printer, interactive) {}

  FakeClock clock;
  ScriptedKeys keys{clock};
  MemoryPrinterOpener printer;
  NoDisplay display;
  Console console;
};

// Control bytes shown as escapes, for readable failure messages of printer bytes.
std::string Escaped(std::string_view bytes);

}  // namespace rollbook::test_support
