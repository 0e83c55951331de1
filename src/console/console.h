#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "console/clock.h"
#include "keys/key_source.h"
#include "line_editor/line_editor.h"
#include "print_model/print_model.h"
#include "printer_channel/printer_channel.h"
#include "screen/display.h"
#include "screen/screen.h"

namespace rollbook {

// The operations every screen, report and label run is written against: the print-statement
// model on the screen and the printer, pauses, the keyboard with its type-ahead, and the three
// ends of the program. The real program and the tests build it from different edges.
class Console {
 public:
  // `interactive`: keyboard input and screen output are both the terminal.
  Console(Display& display, KeySource& keys, const Clock& clock, PrinterOpener& printer,
          bool interactive);

  // Screen and printer output.
  void ClearScreen();
  void Locate(int row, int column, std::source_location where = std::source_location::current());
  [[gnu::always_inline]] void PrintText(std::string_view text, Ending ending = Ending::kNewLine) {
    PrintItem(text, ending);
  }
  [[gnu::always_inline]] void PrintNumber(std::int64_t value, Ending ending = Ending::kNewLine) {
    PrintItem(NumberText(value).view(), ending);
  }
  void TabTo(int column);
  // The print statement that follows goes to the printer.
  void ToPrinter() { channel_ = &printer_; }
  // Ends the current print statement, leaving its line open.
  void EndStatement() {
    if (channel_ == &printer_) printer_.Flush();
    channel_ = &screen_line_;
  }
  // Starts a run of printing (a report, a label run) named `name`; a print spooler titles its
  // job with the name.
  void BeginPrinterRun(std::string_view name);
  // Ends a run of printing: what is waiting is sent.
  void EndPrinterRun();

  // Waits `seconds` (0: no limit) or until a key is pressed; the key stays in the type-ahead.
  void Pause(int seconds);

  // Keyboard.
  std::string PromptText(std::string_view prompt);
  std::int16_t PromptInteger(std::string_view prompt);
  // The next waiting key as text ("" when none): one character, or NUL and a scan code.
  std::string InKey();
  // Blocks until a key is waiting in the type-ahead, without taking it.
  void WaitForKeyPress();
  // Between blocks of work (a block of records read): takes in the keys that came and ends the
  // program when a terminating signal has come, the lines printed so far still sent as far as
  // the printer takes them at once.
  void CheckSignal();

  // The ends of the program; each unwinds to the main line with ProgramEnd.
  [[noreturn]] void EndProgram();
  [[noreturn]] void FatalStop(const Failure& failure);

  const Screen& screen() const { return screen_; }
  // The failure that stopped the program told for standard error once the terminal is
  // restored: what failed and why, then what the system said (Failure::StandardErrorText).
  // Empty when no failure stopped it.
  const std::string& stop_detail() const { return stop_detail_; }
  const Clock& clock() const { return clock_; }

 private:
  class ScreenLine : public PrintTarget {
   public:
    explicit ScreenLine(Screen& screen) : screen_(screen) {}
    int CharactersOnLine() const override { return screen_.column() - 1; }
    void Put(std::uint8_t byte) override { screen_.Put(byte); }
    void LineEnd() override { screen_.LineEnd(); }

   private:
    Screen& screen_;
  };

  // Every record pass prints here, item by item: inline, and the printer channel called
  // directly.
  [[gnu::always_inline]] void PrintItem(std::string_view item, Ending ending) {
    if (channel_ != &printer_) {
      PrintOnScreen(item, ending);
      return;
    }
    rollbook::PrintItem(printer_, item, ending);
    if (ending == Ending::kNewLine) EndStatement();
  }
  void PrintOnScreen(std::string_view item, Ending ending);
  void WriteOnScreen(std::string_view text);

  // Takes every key the keyboard holds now into the type-ahead, as far as it has room.
  void CollectWaitingKeys();
  // Puts a key at the end of the type-ahead; when it is full the key is dropped with the bell
  // and the result is false.
  bool QueueKey(const Key& key);
  // Ends the program when a terminating signal has come, whatever keys are waiting.
  void EndOnSignal();
  // Waits for one key from the keyboard; nullopt when the time ran out.
  std::optional<Key> WaitKey(std::chrono::milliseconds timeout);
  // The key of a wait's event; a signal that ends the program, or input that ended while the
  // wait had no limit, ends it.
  std::optional<Key> KeyOf(const KeyEvent& event, std::chrono::milliseconds timeout);
  Key NextKey();

  std::string ReadAnswer();
  [[noreturn]] void BreakStop();
  // The last step of a stop: the key prompt and wait when the operator is at the terminal,
  // then the end of the program for `reason`.
  [[noreturn]] void ReturnToSystem(EndReason reason);
  // "Hit any key to return to system" and its key wait, at the terminal only.
  void WaitToReturn();

  Display& display_;
  KeySource& keys_;
  const Clock& clock_;
  bool interactive_;
  Screen screen_;
  ScreenLine screen_line_{screen_};
  PrinterChannel printer_;
  PrintTarget* channel_ = &screen_line_;
  std::deque<Key> type_ahead_;
  std::string stop_detail_;
};

}  // namespace rollbook
