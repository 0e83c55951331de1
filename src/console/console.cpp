/*
 * Joins screen, printer and keyboard into the operations a program run uses. Keys pass from the
 * key source into the type-ahead queue, and prompts and InKey take them from its front. A wait
 * through WaitKey first sends the waiting printer lines and shows the screen. The program ends by
 * a thrown ProgramEnd, with the printer closed before the throw.
 */
#include "console/console.h"

#include <chrono>
#include <variant>

#include "base/deadline.h"
#include "console/answer_echo.h"
#include "console/answer_parser.h"

namespace rollbook {

namespace {

using std::chrono::milliseconds;

// The padding shows in the stop line: with the blank that starts " at address ", three blanks
// follow the name.
constexpr std::string_view kModuleName = "ROLMAN  ";
// Keys typed just before the stop's key prompt are let in, then thrown away.
constexpr milliseconds kStopSettleTime{250};
// The type-ahead holds as many keys as a keyboard buffer: input without end (a pipe from
// `yes`, /dev/zero) never takes more memory.
constexpr std::size_t kTypeAheadLimit = 4096;

// The scan codes that InKey reports for the extended keys.
std::uint8_t ScanCode(const Key& key) {
  switch (key.code) {
    case KeyCode::kHome:
      return 71;
    case KeyCode::kLeft:
      return 75;
    case KeyCode::kRight:
      return 77;
    case KeyCode::kEnd:
      return 79;
    case KeyCode::kInsert:
      return 82;
    case KeyCode::kDelete:
      return 83;
    default:
      return key.byte;
  }
}

std::string KeyText(const Key& key) {
  switch (key.code) {
    case KeyCode::kCharacter:
      return std::string(1, static_cast<char>(key.byte));
    case KeyCode::kEnter:
      return "\r";
    case KeyCode::kBackspace:
      return "\b";
    case KeyCode::kEscape:
      return "\x1b";
    case KeyCode::kBreak:
      return "\x03";
    default:
      // The braces build a two-character string; from a plain literal the text would end at the
      // NUL. The left arrow gives NUL and 75, the letter K.
      return std::string{'\0', static_cast<char>(ScanCode(key))};
  }
}

}  // namespace

Console::Console(Display& display, KeySource& keys, const Clock& clock, PrinterOpener& printer,
                 bool interactive)
    : display_(display), keys_(keys), clock_(clock), interactive_(interactive), printer_(printer) {
  screen_.set_observer(display_.row_observer());
}

void Console::ClearScreen() { screen_.Clear(); }

void Console::Locate(int row, int column, std::source_location where) {
  // Checked before the screen is touched; `where` defaults to the caller's place, so the failure
  // names the call, not this line.
  if (row < 1 || row > Screen::kRows || column < 1 || column > Screen::kColumns) {
    throw Failure("Illegal function call", where);
  }
  screen_.Locate(row, column);
}

void Console::PrintOnScreen(std::string_view item, Ending ending) {
  rollbook::PrintItem(*channel_, item, ending);
  if (ending == Ending::kNewLine) EndStatement();
}

void Console::TabTo(int column) { rollbook::TabTo(*channel_, column); }

void Console::BeginPrinterRun(std::string_view name) { printer_.BeginRun(name); }

void Console::EndPrinterRun() { printer_.EndRun(); }

// The keys that came before the pause are typed ahead, for the prompts after it, and are taken
// before its screen is shown: a key pressed once the operator sees the screen ends the pause.
void Console::Pause(int seconds) {
  // Asks the key source directly, because WaitKey would show the screen first.
  while (const auto key = KeyOf(keys_.Wait(milliseconds::zero()), milliseconds::zero())) {
    if (!QueueKey(*key)) break;
  }
  const Deadline deadline(clock_.Steady(),
                          seconds > 0 ? milliseconds(seconds) * 1000 : KeySource::kForever);
  // A wait may come back without a key, so the time left is worked out anew each round.
  while (!deadline.Passed(clock_.Steady())) {
    if (const auto key = WaitKey(deadline.Left(clock_.Steady()))) {
      // The result is not looked at: a key dropped by a full type-ahead ends the pause too.
      QueueKey(*key);
      return;
    }
  }
}

void Console::CollectWaitingKeys() {
  while (const auto key = WaitKey(milliseconds::zero())) {
    if (!QueueKey(*key)) return;
  }
}

bool Console::QueueKey(const Key& key) {
  if (type_ahead_.size() >= kTypeAheadLimit) {
    screen_.Beep();
    return false;
  }
  type_ahead_.push_back(key);
  return true;
}

void Console::EndOnSignal() {
  if (const auto signal = keys_.PendingTermination()) {
    printer_.Close();
    throw ProgramEnd(EndReason::kSignal, *signal);
  }
}

void Console::CheckSignal() {
  keys_.CollectInput();
  const auto signal = keys_.PendingTermination();
  if (!signal) return;
  // The signal decides how the program ends, so a printer failure or another end raised while
  // sending does not replace it.
  try {
    printer_.SendWaiting();
  } catch (const Failure&) {
  } catch (const ProgramEnd&) {
  }
  printer_.Close();
  throw ProgramEnd(EndReason::kSignal, *signal);
}

std::optional<Key> Console::WaitKey(milliseconds timeout) {
  printer_.SendWaiting();
  display_.Show(screen_);
  return KeyOf(keys_.Wait(timeout), timeout);
}

std::optional<Key> Console::KeyOf(const KeyEvent& event, milliseconds timeout) {
  if (const auto* key = std::get_if<Key>(&event)) return *key;
  if (const auto* terminated = std::get_if<Terminated>(&event)) {
    printer_.Close();
    throw ProgramEnd(EndReason::kSignal, terminated->signal);
  }
  // Without a limit no key could ever end the wait, so the program ends. A timed wait just gets
  // nullopt.
  if (std::holds_alternative<InputClosed>(event) && timeout == KeySource::kForever) {
    printer_.Close();
    throw ProgramEnd(EndReason::kInputClosed);
  }
  return std::nullopt;
}

Key Console::NextKey() {
  EndOnSignal();
  WaitForKeyPress();
  // The queue cannot be empty here: WaitForKeyPress returns only once it holds a key.
  const Key key = type_ahead_.front();
  type_ahead_.pop_front();
  return key;
}

std::string Console::InKey() {
  EndOnSignal();
  // The keyboard is asked only when the queue is empty, so older keys come out first. A queued key
  // is returned without showing the screen.
  if (type_ahead_.empty()) CollectWaitingKeys();
  if (type_ahead_.empty()) return "";
  const Key key = type_ahead_.front();
  type_ahead_.pop_front();
  return KeyText(key);
}

void Console::WaitForKeyPress() {
  if (type_ahead_.empty()) CollectWaitingKeys();
  while (type_ahead_.empty()) {
    if (const auto key = WaitKey(KeySource::kForever)) QueueKey(*key);
  }
}

std::string Console::ReadAnswer() {
  LineEditor editor;
  // Created after the prompt is written, since the answer starts at the cursor's place.
  AnswerEcho echo(screen_);
  while (true) {
    switch (editor.Apply(NextKey())) {
      case LineEditor::Outcome::kEditing:
        echo.Update(editor.text(), editor.cursor());
        break;
      case LineEditor::Outcome::kRefused:
        screen_.Beep();
        break;
      case LineEditor::Outcome::kAccepted:
        // The cursor may stand inside the answer after editing; the line must end behind the whole
        // of it.
        echo.MoveToEnd();
        screen_.LineEnd();
        return editor.text();
      case LineEditor::Outcome::kBreak:
        echo.MoveToEnd();
        BreakStop();
    }
  }
}

std::string Console::PromptText(std::string_view prompt) {
  while (true) {
    WriteOnScreen(prompt);
    if (auto value = ParseTextAnswer(ReadAnswer())) return *value;
    // The answer has already ended its line, so this second line end leaves an empty row above the
    // message.
    screen_.LineEnd();
    PrintText("Redo from start");
  }
}

std::int16_t Console::PromptInteger(std::string_view prompt) {
  while (true) {
    WriteOnScreen(prompt);
    const IntegerAnswer answer = ParseIntegerAnswer(ReadAnswer());
    if (const auto* value = std::get_if<std::int16_t>(&answer)) return *value;
    screen_.LineEnd();
    if (std::holds_alternative<NumberOverflow>(answer)) PrintText("Overflow");
    PrintText("Redo from start");
  }
}

void Console::WriteOnScreen(std::string_view text) {
  for (const char c : text) screen_.Put(static_cast<std::uint8_t>(c));
}

void Console::EndProgram() {
  printer_.Close();
  throw ProgramEnd(EndReason::kNormal);
}

void Console::FatalStop(const Failure& failure) {
  // The lines printed before the failure go out first; a printer that refuses them failed
  // first, and its failure is the one shown.
  try {
    printer_.SendWaiting();
  } catch (const Failure& printer_failure) {
    // Closed before the stop starts over with the printer's own failure; that call does not
    // return.
    printer_.Close();
    FatalStop(printer_failure);
  }
  // A failure can strike inside a printer statement. The channel is set directly because
  // EndStatement would flush the printer first.
  channel_ = &screen_line_;
  screen_.set_whole_screen_scroll(true);
  screen_.LineEnd();
  WriteOnScreen(failure.message());
  WriteOnScreen(" in module ");
  WriteOnScreen(kModuleName);
  WriteOnScreen(" at address ");
  WriteOnScreen(failure.location().Text());
  screen_.LineEnd();
  // Must be set before ReturnToSystem, which leaves by an exception.
  stop_detail_ = failure.StandardErrorText();
  printer_.Close();
  ReturnToSystem(EndReason::kFatalStop);
}

void Console::BreakStop() {
  type_ahead_.clear();
  screen_.set_whole_screen_scroll(true);
  // No line end comes first, so the word stands right behind the answer.
  WriteOnScreen("*Break*");
  printer_.Close();
  ReturnToSystem(EndReason::kBreak);
}

void Console::ReturnToSystem(EndReason reason) {
  // Input that ends during the key wait does not make the stop a normal end.
  try {
    WaitToReturn();
  } catch (const ProgramEnd& end) {
    // A signal during the key wait goes on to the caller and replaces `reason`.
    if (end.reason() != EndReason::kInputClosed) throw;
  }
  throw ProgramEnd(reason);
}

void Console::WaitToReturn() {
  if (interactive_) {
    screen_.LineEnd();
    WriteOnScreen("Hit any key to return to system");
    // Keys that come within these 250 ms, and those still waiting after them, are cleared, so
    // NextKey needs a fresh press.
    const Deadline settled(clock_.Steady(), kStopSettleTime);
    while (!settled.Passed(clock_.Steady())) WaitKey(settled.Left(clock_.Steady()));
    CollectWaitingKeys();
    type_ahead_.clear();
    NextKey();
    screen_.LineEnd();
  }
}

}  // namespace rollbook
