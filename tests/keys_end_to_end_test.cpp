// The keys of the PC keyboard as a person presses them in a terminal, the end of the program on
// a terminal without an alternate screen, Ctrl+Z under a shell, and the plain-text mode on a
// terminal that the program cannot drive full screen.
#include <termios.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using test_support::At;
using test_support::ExpectExit;
using test_support::ExpectTerminalRestored;
using test_support::Framed;
using test_support::Launch;
using test_support::MainMenuRows;
using test_support::PressEscape;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::ToMainMenu;
using test_support::VtermSession;

const std::string kMenuPrompt = At(25, "Choose 1-7 >");
const std::string kHitAnyKey = At(27, "< hit any key to continue >");
// Well under the five seconds of the start-up and title pauses: a screen that comes within it
// came because a key cut the pause short.
constexpr milliseconds kWithinAPause{3000};

std::string TwoMembers() {
  return UserFileBytes({RecordBuilder().FirstName("ANNA").LastName("BERG"),
                        RecordBuilder().FirstName("CARL").LastName("DIAZ")});
}

// The keys a terminal sends for PC keys the program has no editing use for.
struct NamedBytes {
  const char* name;
  std::string bytes;
};
const std::vector<NamedBytes> kOtherKeys = {
    {"F11", "\x1b[23~"},
    {"F12", "\x1b[24~"},
    {"Ctrl+Left", "\x1b[1;5D"},
    {"Shift+Up", "\x1b[1;2A"},
    {"Shift+F5", "\x1b[15;2~"},
    {"Alt+x", "\x1bx"},
    {"a sequence of no known key", "\x1b[99~"},
    {"Ctrl+D", "\x04"},
    {"Ctrl+\\", "\x1c"},
};

TEST(KeysEndToEndTest, ExtendedKeyEndsTheTitlePauseAndDoesNothingAtThePrompt) {
  VtermSession session(25, 80, TwoMembers());
  ASSERT_TRUE(session.WaitForText("Valid 'USERS.DAT' file found...")) << Framed(session.Text());
  session.SendKeys("\x1b[24~");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX", kWithinAPause))
      << Framed(session.Text());
  // The F12 that ended the start-up pause waits in the type-ahead; a second one ends the title.
  session.SendKeys("\x1b[24~");
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt, kWithinAPause)) << Framed(session.Text());
  session.Settle();
  EXPECT_EQ(session.Row(21), kMenuPrompt) << Framed(session.Text());
  EXPECT_EQ(session.Cursor(), std::make_pair(21, 38));
}

TEST(KeysEndToEndTest, EveryKeyEndsTheKeyWaitAndIsConsumed) {
  VtermSession session(25, 80, TwoMembers());
  ToMainMenu(session);
  for (const NamedBytes& key : kOtherKeys) {
    session.SendKeys("3\r");
    ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << key.name << Framed(session.Text());
    session.Settle();
    session.SendKeys(key.bytes);
    // Back at the menu, nothing typed: the key was taken by the wait, whole.
    EXPECT_TRUE(session.WaitForRow(21, kMenuPrompt)) << key.name << Framed(session.Text());
    session.Settle();
    EXPECT_EQ(session.Row(21), kMenuPrompt) << key.name << Framed(session.Text());
    EXPECT_EQ(session.Text().find("hit any key"), std::string::npos) << key.name;
  }
}

TEST(KeysEndToEndTest, ExtendedUnknownAndControlKeysLeaveTheAnswerAsItWas) {
  VtermSession session(25, 80, TwoMembers());
  ToMainMenu(session);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  for (const NamedBytes& key : kOtherKeys) {
    session.SendKeys(key.bytes);
    session.Settle();
    EXPECT_EQ(session.Row(21), At(25, "Choose 1-7 > 12")) << key.name << Framed(session.Text());
    EXPECT_EQ(session.Cursor(), std::make_pair(21, 40)) << key.name;
  }
  // Shift with Left is Left: the cursor moves onto the 2, which the next key replaces.
  session.SendKeys(
      "\x1b[1;2D"
      "5");
  EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 15"))) << Framed(session.Text());
}

// Without an alternate screen nothing is printed again after the end: the terminal keeps the
// program's last screen, the cursor where the program left it.
TEST(KeysEndToEndTest, TerminalWithoutAlternateScreenKeepsTheLastScreen) {
  for (const std::string term : {"linux", "vt220"}) {
    SCOPED_TRACE(term);
    VtermSession session(25, 80, TwoMembers(), term);
    ToMainMenu(session);
    session.SendKeys("7\r");
    ASSERT_TRUE(session.WaitForRow(12, At(30, "Thanks for using Ardolin!")))
        << Framed(session.Text());
    session.SendKeys(" ");
    ExpectExit(session.WaitForExit(), 0);
    ExpectTerminalRestored(session);
    EXPECT_TRUE(SameScreen(ScreenOf({{12, At(30, "Thanks for using Ardolin!")}}), session.Text()));
    EXPECT_EQ(session.Cursor(), std::make_pair(13, 1));
  }
}

TEST(KeysEndToEndTest, MissingUserFileOnATerminalWithoutAlternateScreenEndsOnAClearedScreen) {
  VtermSession session(25, 80, std::nullopt, "linux");
  ASSERT_TRUE(session.WaitForRow(14, At(27, "Please place that file here....")))
      << Framed(session.Text());
  session.SendKeys("\r");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_TRUE(SameScreen(ScreenOf({}), session.Text()));
  EXPECT_EQ(session.Cursor(), std::make_pair(1, 1));
}

TEST(KeysEndToEndTest, CtrlZHandsTheTerminalToTheShellAndFgRedrawsTheScreen) {
  Launch launch;
  launch.from_shell = true;
  VtermSession session(25, 80, TwoMembers(), "xterm-256color", {}, launch);
  ToMainMenu(session);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  session.SendKeys("\x1a");
  ASSERT_TRUE(session.WaitForText("Stopped")) << Framed(session.Text());
  EXPECT_FALSE(session.alternate_screen());
  session.Settle();
  session.SendKeys("fg\r");
  // The screen as it was, the answer still being typed.
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  session.Settle();
  EXPECT_TRUE(session.alternate_screen());
  EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows("12")), session.Text()));
  EXPECT_EQ(session.Cursor(), std::make_pair(21, 40));
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  session.SendKeys(" ");
  ASSERT_TRUE(session.WaitForText("$ ")) << Framed(session.Text());
  session.Settle(milliseconds(300));
  session.SendKeys("exit\r");
  ExpectExit(session.WaitForExit(), 0);
}

// A terminal type that names a sequence reaches the screen as text, never as the sequence.
TEST(KeysEndToEndTest, ATerminalTypeItCannotDriveIsNamedEscaped) {
  VtermSession session(25, 80, TwoMembers(), "no\x1b[2Jsuch");
  ASSERT_TRUE(session.WaitForText("Records Available :  2")) << Framed(session.Text());
  EXPECT_NE(session.Text().find(R"(cannot drive terminal type "no\e[2Jsuch" full screen)"),
            std::string::npos)
      << Framed(session.Text());
}

// On a terminal the program cannot drive full screen, the terminal keeps its own modes: it
// echoes and edits the typed line, and every prompt stands there before the program waits.
TEST(KeysEndToEndTest, PlainTextOnATerminalShowsEachPromptBeforeInput) {
  VtermSession session(25, 80, TwoMembers(), "dumb");
  ASSERT_TRUE(session.WaitForText("Records Available :  2")) << Framed(session.Text());
  const termios modes = session.Modes();
  EXPECT_EQ(modes.c_lflag, session.initial_modes().c_lflag);
  EXPECT_NE(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX")) << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("Choose 1-7 >")) << Framed(session.Text());
  session.Settle();
  const auto [prompt_row, prompt_column] = session.Cursor();
  EXPECT_EQ(session.Row(prompt_row), kMenuPrompt) << Framed(session.Text());
  EXPECT_EQ(prompt_column, 38);

  // The terminal edits the line: the erased character never reaches the program.
  session.SendKeys("xy\x7f\r");
  ASSERT_TRUE(session.WaitForText("GAP is a registered trademark")) << Framed(session.Text());
  ASSERT_TRUE(session.WaitForRow(prompt_row, kMenuPrompt)) << Framed(session.Text());
  session.Settle();
  // The typed line shows once, as the terminal echoed it.
  const std::string text = session.Text();
  const std::string answered = At(25, "Choose 1-7 > x") + "\n";
  ASSERT_NE(text.find(answered), std::string::npos) << Framed(text);
  EXPECT_EQ(text.find(answered, text.find(answered) + 1), std::string::npos) << Framed(text);
  EXPECT_EQ(session.Cursor(), std::make_pair(prompt_row, 38)) << Framed(text);

  // Ctrl+C at the prompt is still the break stop, and its key prompt stands before the wait.
  session.SendKeys("\x03");
  ASSERT_TRUE(session.WaitForText("Hit any key to return to system")) << Framed(session.Text());
  EXPECT_NE(session.Text().find("*Break*"), std::string::npos) << Framed(session.Text());
  session.Settle(milliseconds(400));
  session.SendKeys("\r");
  ExpectExit(session.WaitForExit(), 130);
  ExpectTerminalRestored(session);
}

// A key typed while the terminal is too small is not acted on: it rings the bell and is gone.
TEST(KeysEndToEndTest, KeyTypedWhileTheSizeNoticeShowsOnlyRingsTheBell) {
  VtermSession session(25, 80, TwoMembers());
  ToMainMenu(session);
  session.Resize(20, 60);
  ASSERT_TRUE(session.WaitForText("Please make this terminal at least 80 columns by 24 rows"))
      << Framed(session.Text());
  session.Settle();
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForBell());
  session.Settle();
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt)) << Framed(session.Text());
  session.Settle();
  // The menu as it was: the dropped keys neither typed nor chose anything.
  EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows()), session.Text()));
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  session.SendKeys(" ");
  ExpectExit(session.WaitForExit(), 0);
}

}  // namespace
}  // namespace rollbook
