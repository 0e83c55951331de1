/*
 * Drives a Console with scripted keys, a clock that the waits move forward and a printer kept in
 * memory. A test first scripts its keys, with delays where time matters, then calls the console
 * and looks at screen rows, printer bytes, elapsed time or the reason of the end. Keys must be
 * scripted beforehand because a prompt returns only when its answer is complete. Ends of the
 * program arrive as exceptions, which RunUntilEnd turns into a reason to compare.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "test_support/fake_console.h"
#include "test_support/golden_screen.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test_support::At;
using test_support::MemoryPrinterOpener;
using test_support::TestConsole;

// Runs `body` until the program ends; returns the reason.
template <typename Body>
EndReason RunUntilEnd(Body body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.reason();
  }
  // ADD_FAILURE and not FAIL, which returns without a value and so does not compile in a function
  // with a result.
  ADD_FAILURE() << "the program did not end";
  return EndReason::kNormal;
}

TEST(Prompt, TextAnswerIsEchoedAndEndsTheLine) {
  TestConsole t;
  t.keys.Answer(" 7 ");
  t.console.TabTo(25);
  EXPECT_EQ(t.console.PromptText("Choose 1-7 > "), "7");
  // Two blanks stand before the 7, one from the prompt and one typed: the echo shows the answer as
  // typed, while the value is trimmed.
  EXPECT_EQ(t.console.screen().RowText(1), At(25, "Choose 1-7 >  7"));
  EXPECT_EQ(t.console.screen().row(), 2);
  EXPECT_EQ(t.console.screen().column(), 1);
}

TEST(Prompt, RejectedAnswerAsksAgainAtColumnOne) {
  TestConsole t;
  t.keys.Answer("a,b").Answer("ok");
  t.console.TabTo(25);
  EXPECT_EQ(t.console.PromptText("Choose > "), "ok");
  const Screen& screen = t.console.screen();
  EXPECT_EQ(screen.RowText(1), At(25, "Choose > a,b"));
  EXPECT_EQ(screen.RowText(2), "") << "the row below the answer stays empty";
  EXPECT_EQ(screen.RowText(3), "Redo from start");
  // The new prompt starts at column 1 because the TabTo was the caller's and is not repeated.
  EXPECT_EQ(screen.RowText(4), "Choose > ok");
}

TEST(Prompt, IntegerOverflowAndRejection) {
  TestConsole t;
  // 40000 is above 32767 and gets two messages, "abc" gets one, and 2.5 rounds to the even 2.
  t.keys.Answer("40000").Answer("abc").Answer("2.5");
  EXPECT_EQ(t.console.PromptInteger("N > "), 2);
  const std::string expected =
      "N > 40000\n\nOverflow\nRedo from start\nN > abc\n\nRedo from start\nN > 2.5\n";
  EXPECT_EQ(t.console.screen().Render().substr(0, expected.size()), expected);
}

TEST(Prompt, EchoWrapsPastColumnEightyAndScrolls) {
  TestConsole t;
  t.console.Locate(24, 1);
  // Ten prompt characters and 75 typed make 85: 70 fit on the first row and 5 wrap. The wrap
  // scrolls the prompt from row 24 to 23, and the line end moves it to 22.
  t.keys.Answer(std::string(75, 'x'));
  EXPECT_EQ(t.console.PromptText("0123456789"), std::string(75, 'x'));
  const Screen& screen = t.console.screen();
  EXPECT_EQ(screen.RowText(22), "0123456789" + std::string(70, 'x'));
  EXPECT_EQ(screen.RowText(23), "xxxxx");
  EXPECT_EQ(screen.RowText(24), "") << "the line end after the answer scrolled again";
  EXPECT_EQ(screen.row(), 24);
}

TEST(Prompt, AnswerEndingAtColumnEightyLeavesNoEmptyRow) {
  TestConsole t;
  // 10 + 70 fills the row exactly. The cursor waits behind column 80, so the one line end leads to
  // row 2 and not to row 3.
  t.keys.Answer(std::string(70, 'y'));
  t.console.PromptText("0123456789");
  EXPECT_EQ(t.console.screen().row(), 2);
}

TEST(Prompt, EditingRedrawsOnlyTheAnswer) {
  TestConsole t;
  // Home and Delete take the a, End and Backspace take the d, which leaves "bc".
  t.keys.Type("abcd").Press(KeyCode::kHome).Press(KeyCode::kDelete).Press(KeyCode::kEnd);
  t.keys.Press(KeyCode::kBackspace).Press(KeyCode::kEnter);
  EXPECT_EQ(t.console.PromptText("> "), "bc");
  EXPECT_EQ(t.console.screen().RowText(1), "> bc");
}

TEST(Prompt, TooLongAnswerRingsTheBell) {
  TestConsole t;
  // The editor takes 255 characters and refuses the other 45, each with one beep.
  t.keys.Type(std::string(300, 'z')).Press(KeyCode::kEnter);
  EXPECT_EQ(t.console.PromptText("").size(), 255u);
  EXPECT_EQ(t.console.screen().beeps(), 45u);
}

TEST(Pause, LastsItsTimeWithoutKeys) {
  TestConsole t;
  // The key comes long after the pause is over, so only the time can end it.
  t.keys.Type("x", seconds(60));
  const auto start = t.clock.Steady();
  t.console.Pause(5);
  EXPECT_GE(t.clock.Steady() - start, seconds(5));
  EXPECT_LT(t.clock.Steady() - start, seconds(6));
}

TEST(Pause, KeyEndsItAndStaysForTheNextPrompt) {
  TestConsole t;
  t.keys.Type("3", seconds(1)).Press(KeyCode::kEnter);
  const auto start = t.clock.Steady();
  t.console.Pause(5);
  // The pause stops at the key's own second, and the prompt below still reads that key.
  EXPECT_EQ(t.clock.Steady() - start, seconds(1));
  EXPECT_EQ(t.console.PromptText("> "), "3");
}

TEST(Pause, KeyWaitingBeforeThePauseDoesNotEndIt) {
  TestConsole t;
  t.keys.Type("a");  // already waiting
  const auto start = t.clock.Steady();
  t.console.Pause(5);
  EXPECT_GE(t.clock.Steady() - start, seconds(5));
  EXPECT_EQ(t.console.InKey(), "a");
}

// An operator who presses a key as soon as the screen shows, and not before.
class OperatorAtTheScreen : public Display, public KeySource {
 public:
  explicit OperatorAtTheScreen(test_support::FakeClock& clock) : clock_(clock) {}
  void Show(const Screen&) override { shown_ = true; }
  KeyEvent Wait(milliseconds timeout) override {
    // Pause looks for typed-ahead keys before it shows the screen, so that look finds none here.
    // If it showed the screen first, the x would count as typed ahead and the pause would run its
    // full 5 seconds.
    if (shown_ && !pressed_) {
      pressed_ = true;
      return Key::Character('x');
    }
    clock_.Advance(timeout);
    return NoKey{};
  }

 private:
  test_support::FakeClock& clock_;
  bool shown_ = false;
  bool pressed_ = false;
};

TEST(Pause, AKeyPressedOnceItsScreenShowsEndsIt) {
  test_support::FakeClock clock;
  OperatorAtTheScreen operator_at_the_screen(clock);
  MemoryPrinterOpener printer;
  // One object serves as display and keyboard, so that showing the screen can trigger the key.
  Console console(operator_at_the_screen, operator_at_the_screen, clock, printer, true);
  const auto start = clock.Steady();
  console.Pause(5);
  EXPECT_LT(clock.Steady() - start, seconds(5)) << "taken for a key typed before the pause";
}

// The type-ahead holds as many keys as a keyboard buffer; the key that finds it full is
// dropped with the bell, and the keys after it wait where they are.
TEST(TypeAhead, HoldsAKeyboardBufferAndDropsTheKeyBeyondWithTheBell) {
  TestConsole t;
  // Must equal the limit in console.cpp, which is local to that file.
  constexpr std::size_t kLimit = 4096;
  t.keys.Type(std::string(kLimit, 'a') + "bc");
  const auto beeps = t.console.screen().beeps();
  // The first call fills the queue with 4096 keys, drops the b with a beep and stops collecting.
  // The c is fetched only after the queue has been emptied.
  std::string read = t.console.InKey();
  EXPECT_EQ(t.console.screen().beeps(), beeps + 1);
  for (std::string key = t.console.InKey(); !key.empty(); key = t.console.InKey()) read += key;
  EXPECT_EQ(read, std::string(kLimit, 'a') + "c");
}

// A terminating signal that comes while typed-ahead keys are worked through ends the program
// before the next of them, though none of them needs a wait.
TEST(TypeAhead, SignalEndsTheProgramBetweenTypedAheadKeys) {
  TestConsole t;
  t.keys.Answer("12").Signal(SIGTERM, seconds(2));
  // Moves the waiting answer into the type-ahead. After the clock moves on the signal is due, yet
  // the prompt has all its keys, so only the check before each key can notice it.
  t.console.Pause(1);
  t.clock.Advance(seconds(2));
  EXPECT_EQ(RunUntilEnd([&] { t.console.PromptText("> "); }), EndReason::kSignal);
}

TEST(Pause, ZeroWaitsForAKeyAlone) {
  TestConsole t;
  t.keys.Type("q", seconds(100));
  const auto start = t.clock.Steady();
  // Zero means no limit; the pause lasts until the key at 100 seconds.
  t.console.Pause(0);
  EXPECT_EQ(t.clock.Steady() - start, seconds(100));
}

TEST(InKey, CharactersAndExtendedKeys) {
  struct Case {
    Key key;
    std::string text;
  };
  // The expected texts give their length because a literal alone would end at the NUL. K is 75 and
  // S is 83, the scan codes of the two keys.
  const Case cases[] = {
      {Key::Character('a'), "a"},
      {Key::Named(KeyCode::kEnter), "\r"},
      {Key::Named(KeyCode::kEscape), "\x1b"},
      {Key::Named(KeyCode::kLeft), std::string("\0K", 2)},
      {Key::Named(KeyCode::kDelete), std::string("\0S", 2)},
  };
  for (const Case& c : cases) {
    TestConsole t;
    EXPECT_EQ(t.console.InKey(), "");
    t.keys.Press(c.key);
    EXPECT_EQ(t.console.InKey(), c.text);
  }
}

TEST(Locate, OutOfRangeIsIllegalFunctionCall) {
  TestConsole t;
  // One step outside each edge of the 25 by 80 screen; the corner itself is accepted below.
  const std::pair<int, int> bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
  for (const auto& [row, column] : bad) {
    try {
      t.console.Locate(row, column);
      ADD_FAILURE() << row << "," << column;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), "Illegal function call");
    }
  }
  t.console.Locate(25, 80);
  EXPECT_EQ(t.console.screen().row(), 25);
}

TEST(FatalStop, StopLineKeyPromptAndPrinterClosed) {
  TestConsole t;
  t.keys.Type("z", seconds(1));
  t.console.ToPrinter();
  // The statement stays open, so the next text goes to the printer as well, and row 1 of the
  // screen stays empty.
  t.console.PrintText("half a line", Ending::kKeepLine);
  t.console.PrintText("Some text on screen", Ending::kKeepLine);
  const Failure failure("Device timeout");
  EXPECT_EQ(RunUntilEnd([&] { t.console.FatalStop(failure); }), EndReason::kFatalStop);
  const Screen& screen = t.console.screen();
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(2),
            "Device timeout in module ROLMAN   at address " + failure.location().Text());
  EXPECT_EQ(screen.RowText(3), "");
  // The stop line ends its own row and the key prompt ends another, which leaves row 3 empty.
  EXPECT_EQ(screen.RowText(4), "Hit any key to return to system");
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(t.keys.left(), 0u) << "the key ended the wait";
  EXPECT_EQ(t.printer.bytes(), "") << "an open printer line is not sent after the stop";
}

TEST(FatalStop, KeepsWhatFailedAndWhyForAfterTheTerminal) {
  TestConsole t(/*interactive=*/false);
  EXPECT_EQ(t.console.stop_detail(), "");
  // The second text is what the system said: it belongs in stop_detail, while the screen shows
  // only the first.
  Failure failure("Device unavailable", "lp: no such queue\n");
  failure.set_subject("printer lp:office");
  RunUntilEnd([&] { t.console.FatalStop(failure); });
  EXPECT_EQ(t.console.stop_detail(), "rollbook: printer lp:office: lp: no such queue\n");
  const std::string render = t.console.screen().Render();
  EXPECT_NE(render.find("Device unavailable in module"), std::string::npos);
  EXPECT_EQ(render.find("no such queue"), std::string::npos)
      << "the screen shows the stop line only";
}

TEST(FatalStop, KeysTypedBeforeThePromptAreDiscarded) {
  TestConsole t;
  // The first two keys fall into the settling time and are thrown away; the c at 3 seconds ends
  // the wait.
  t.keys.Type("ab").Type("c", seconds(3));
  const auto start = t.clock.Steady();
  RunUntilEnd([&] { t.console.FatalStop(Failure("Device fault")); });
  EXPECT_EQ(t.clock.Steady() - start, seconds(3)) << "only a key pressed after the prompt ends it";
}

TEST(FatalStop, RedirectedSkipsTheKeyWait) {
  TestConsole t(/*interactive=*/false);
  t.keys.Type("z", seconds(1));
  RunUntilEnd([&] { t.console.FatalStop(Failure("Device fault")); });
  // The key is still unread, so no wait took place.
  EXPECT_EQ(t.keys.left(), 1u);
  EXPECT_NE(t.console.screen().Render().find("Device fault in module ROLMAN   at address "),
            std::string::npos);
  EXPECT_EQ(t.console.screen().Render().find("Hit any key"), std::string::npos);
}

TEST(FatalStop, LocationDiffersBetweenFailingPlaces) {
  const Failure first("x");
  const Failure second("x");
  // The messages are equal, so only the places where the failures were made can tell them apart.
  EXPECT_NE(first.location().Text(), second.location().Text());
  EXPECT_EQ(first.location().Text().size(), 9u);
  EXPECT_EQ(first.location().Text()[4], ':');
}

TEST(BreakStop, BreakAfterTheAnswerThenKeyPrompt) {
  TestConsole t;
  // The x comes after the 250 ms settling time, so it counts as the key that ends the stop.
  t.keys.Type("12").Press(KeyCode::kBreak).Type("x", seconds(1));
  t.console.TabTo(25);
  EXPECT_EQ(RunUntilEnd([&] { t.console.PromptText("Choose 1-7 > "); }), EndReason::kBreak);
  const Screen& screen = t.console.screen();
  EXPECT_EQ(screen.RowText(1), At(25, "Choose 1-7 > 12*Break*"));
  EXPECT_EQ(screen.RowText(2), "Hit any key to return to system");
  EXPECT_EQ(t.keys.left(), 0u);
}

TEST(Ending, InputThatEndsDuringTheStopKeyWaitKeepsTheStop) {
  {
    // No key is scripted, so the input ends while the stop waits for one, and the stop's reason
    // must survive that.
    TestConsole t;
    EXPECT_EQ(RunUntilEnd([&] { t.console.FatalStop(Failure("Device fault")); }),
              EndReason::kFatalStop);
  }
  {
    TestConsole t;
    t.keys.Press(KeyCode::kBreak);
    EXPECT_EQ(RunUntilEnd([&] { t.console.PromptText("> "); }), EndReason::kBreak);
  }
}

TEST(Ending, EachEndHasItsExitStatus) {
  struct Case {
    ProgramEnd end;
    int status;
  };
  // A signal gives 128 plus its number, so 1 gives 129 and 10 gives 138.
  const Case cases[] = {
      {ProgramEnd(EndReason::kNormal), 0},      {ProgramEnd(EndReason::kInputClosed), 0},
      {ProgramEnd(EndReason::kFatalStop), 1},   {ProgramEnd(EndReason::kBreak), 130},
      {ProgramEnd(EndReason::kSignal, 1), 129}, {ProgramEnd(EndReason::kSignal, 10), 138},
  };
  for (const Case& c : cases) EXPECT_EQ(c.end.ExitStatus(), c.status) << c.status;
}

TEST(Ending, InputClosedAtAPromptEndsTheProgram) {
  TestConsole t;
  // There is no Enter, so the input ends in the middle of the answer, and the unfinished text is
  // not returned.
  t.keys.Type("abc");
  EXPECT_EQ(RunUntilEnd([&] { t.console.PromptText("> "); }), EndReason::kInputClosed);
}

TEST(Ending, SignalEndsTheProgramWithItsStatus) {
  TestConsole t;
  t.keys.Signal(15, seconds(2));
  // Caught here and not by RunUntilEnd, because the exit status is needed too: 128 + 15 = 143.
  try {
    t.console.PromptText("> ");
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason(), EndReason::kSignal);
    EXPECT_EQ(end.ExitStatus(), 143);
  }
}

TEST(Ending, EndProgramKeepsTheScreen) {
  TestConsole t;
  t.console.Locate(12, 30);
  t.console.PrintText("bye");
  EXPECT_EQ(RunUntilEnd([&] { t.console.EndProgram(); }), EndReason::kNormal);
  EXPECT_EQ(t.console.screen().RowText(12), At(30, "bye"));
}

TEST(Printer, StatementGoesToThePrinterThenBackToTheScreen) {
  TestConsole t;
  t.console.ToPrinter();
  t.console.PrintText("Title ", Ending::kKeepLine);
  // A number prints with a blank on both sides, hence the two blanks after "Title" in the expected
  // bytes.
  t.console.PrintNumber(5, Ending::kKeepLine);
  t.console.EndStatement();
  t.console.PrintText("on screen");
  // EndStatement has turned output back to the screen, so the printer must be chosen again. Its
  // line is still open with 9 characters, and 75 more do not fit beside them, so a line end comes
  // first.
  t.console.ToPrinter();
  t.console.PrintText(std::string(75, 'x'));
  EXPECT_EQ(t.printer.bytes(), "Title  5 \r\n" + std::string(75, 'x') + "\r\n");
  EXPECT_EQ(t.console.screen().RowText(1), "on screen");
}

TEST(Printer, EachRunIsNamedBeforeItsFirstByte) {
  TestConsole t;
  t.console.BeginPrinterRun("FirstReport");
  EXPECT_EQ(t.printer.opens(), 0) << "naming a run opens nothing";
  t.console.ToPrinter();
  t.console.PrintText("one");
  t.console.EndPrinterRun();
  t.console.BeginPrinterRun("SecondReport");
  t.console.ToPrinter();
  t.console.PrintText("two");
  t.console.EndPrinterRun();
  // The number beside each name is the count of bytes sent before it: "one" with its line end
  // makes 5.
  const std::vector<MemoryPrinterOpener::RunName> names{{"FirstReport", 0}, {"SecondReport", 5}};
  EXPECT_EQ(t.printer.run_names(), names);
  // Both runs share one opening of the printer; ending a run does not close it.
  EXPECT_EQ(t.printer.opens(), 1);
  EXPECT_EQ(t.printer.runs_ended(), 2);
}

}  // namespace
}  // namespace rollbook
