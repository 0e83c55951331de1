/*
 * Runs the program in an emulated terminal and checks what a user would see, from the start-up
 * screen to the state the terminal is left in. Each test opens its own VtermSession with a
 * terminal size and the contents of USERS.DAT, so no state passes between tests. Control
 * alternates between waiting for a known text and sending keys, because the program draws in its
 * own time. Waits that later steps depend on are ASSERTs, and their failures print the framed
 * screen. Rows and columns count from 1.
 */
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <filesystem>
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
using test_support::MainMenuRows;
using test_support::PressKeysUntilExit;
using test_support::ProgramExit;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::TitleRows;
using test_support::ToMainMenu;
using test_support::VtermSession;

constexpr std::string_view kTooSmallNotice =
    "Please make this terminal at least 80 columns by 24 rows";

// The number of records matters as well as their contents: tests below wait for "Records Available
// :  3", so adding or removing a member here means changing those texts too.
std::string ThreeMembers() {
  return UserFileBytes({
      RecordBuilder().FirstName("ANNA").LastName("BERG").City("DULUTH").State("MN"),
      RecordBuilder().FirstName("CARL").LastName("DIAZ").City("EL PASO").State("TX"),
      RecordBuilder().FirstName("EVA").LastName("FINN").City("GARY").State("IN"),
  });
}

TEST(EndToEndTest, MissingUserFileEndsTheProgramAndLeavesAnEmptyFile) {
  // With nullopt the session starts without a USERS.DAT, so the empty file found at the end was
  // created by the program.
  VtermSession session(25, 80, std::nullopt);
  ASSERT_TRUE(session.WaitForRow(12, At(27, "'USERS.DAT' file is missing....")))
      << Framed(session.Text());
  ASSERT_TRUE(session.WaitForRow(14, At(27, "Please place that file here....")))
      << Framed(session.Text());
  EXPECT_TRUE(session.alternate_screen());
  session.SendKeys("\r");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  const auto user_file = session.directory() / "USERS.DAT";
  ASSERT_TRUE(std::filesystem::exists(user_file));
  EXPECT_EQ(std::filesystem::file_size(user_file), 0u);
}

TEST(EndToEndTest, ValidUserFileShowsTheRecordCountThenTheTitle) {
  VtermSession session(25, 80, ThreeMembers());
  ASSERT_TRUE(session.WaitForRow(12, At(27, "Valid 'USERS.DAT' file found...")))
      << Framed(session.Text());
  ASSERT_TRUE(session.WaitForRow(14, At(28, "Records Available :  3"))) << Framed(session.Text());
  // Enter ends the start-up pause early; otherwise the title would come only after the pause had
  // run out.
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX")) << Framed(session.Text());
  EXPECT_TRUE(SameScreen(ScreenOf(TitleRows()), session.Text()));
}

TEST(EndToEndTest, MainMenuStandsAtItsRowsAndColumns) {
  VtermSession session(25, 80, ThreeMembers());
  ToMainMenu(session);
  EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows()), session.Text()));
  // The prompt "Choose 1-7 >" fills columns 25 to 36 and a space follows in 37, so the first
  // character of an answer goes to column 38.
  EXPECT_EQ(session.Cursor(), std::make_pair(21, 38));
}

TEST(EndToEndTest, KeyTypedDuringThePauseWaitsAtThePrompt) {
  VtermSession session(25, 80, ThreeMembers());
  ASSERT_TRUE(session.WaitForText("Valid 'USERS.DAT' file found...")) << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX")) << Framed(session.Text());
  // Sent as soon as the title shows, without waiting for the menu. The key must be kept and turn
  // up as the start of the answer, and without Enter it stays there unsubmitted.
  session.SendKeys("5");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 5"))) << Framed(session.Text());
  EXPECT_EQ(session.Cursor(), std::make_pair(21, 39));
}

TEST(EndToEndTest, EditingKeysOfEveryTerminalFamilyReachTheLineEditor) {
  // What is sent to the empty prompt, and the answer that must then stand there.
  struct Case {
    std::string typed;
    std::string answer;
  };
  // The Z shows where the cursor was, since typing overwrites by default: after "ab" and Home it
  // replaces the a, giving "Zb". After Left and Insert it goes in before the b instead, giving
  // "aZb". In the last two cases a two-byte UTF-8 character is kept whole, while a three-byte one
  // is dropped whole and leaves just the 3. That last literal is split because a 3 directly after
  // \xac would be read as part of the hex escape.
  const Case cases[] = {
      {"ab\x1b[HZ", "Zb"},
      {"ab\x1bOHZ", "Zb"},
      {"ab\x1b[1~Z", "Zb"},
      {"ab\x1b[7~Z", "Zb"},
      {"ab\x1b[H\x1b[FZ", "abZ"},
      {"ab\x1b[H\x1bOFZ", "abZ"},
      {"ab\x1b[H\x1b[4~Z", "abZ"},
      {"ab\x1b[H\x1b[8~Z", "abZ"},
      {"ab\x1b[DZ", "aZ"},
      {"ab\x1bODZ", "aZ"},
      {"ab\x1b[D\x1b[D\x1b[CZ", "aZ"},
      {"ab\x1b[D\x1b[D\x1bOCZ", "aZ"},
      {"ab\x1b[D\x1b[2~Z", "aZb"},
      {"abc\x1b[D\x1b[D\x1b[3~", "ac"},
      {"abc\x7f", "ab"},
      {"abc\x08", "ab"},
      {"1\xc2\xbd", "1\xc2\xbd"},
      {"\xe2\x82\xac"
       "3",
       "3"},
  };
  VtermSession session(25, 80, ThreeMembers());
  ToMainMenu(session);
  for (const Case& c : cases) {
    session.SendKeys(c.typed);
    // An EXPECT, so that one failing key sequence does not hide the results of the others.
    EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > " + c.answer)))
        << ::testing::PrintToString(c.typed) << Framed(session.Text());
    // Esc erases the answer.
    test_support::PressEscape(session);
    // All cases share one session, so a leftover answer would spoil the next case; hence the
    // ASSERT.
    ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  }
}

TEST(EndToEndTest, EchoOfOneKeySendsOnlyThatKey) {
  VtermSession session(25, 80, ThreeMembers());
  ToMainMenu(session);
  const std::size_t before = session.bytes_received();
  session.SendKeys("3");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 3"))) << Framed(session.Text());
  // Waits for output that may follow the echo, so that a late redraw is counted too.
  session.Settle();
  // The character, perhaps with a cursor move: nowhere near the 2000 cells of a redraw.
  EXPECT_LT(session.bytes_received() - before, 40u);
}

TEST(EndToEndTest, AnswerTooLongRingsTheBell) {
  VtermSession session(25, 80, ThreeMembers());
  ToMainMenu(session);
  // The longest answer accepted is 255 characters; the next one is refused with a bell.
  session.SendKeys(std::string(255, 'a'));
  // From column 38 the first row takes 43 characters, the next two take 80 each and the last 52. A
  // full row of 80 can show before all 255 have arrived, so the bells are counted after settling.
  ASSERT_TRUE(session.WaitForText(std::string(80, 'a'))) << Framed(session.Text());
  session.Settle();
  EXPECT_EQ(session.bells(), 0);
  session.SendKeys("b");
  EXPECT_TRUE(session.WaitForBell());
}

TEST(EndToEndTest, UnknownTerminalTypeFallsBackToPlainText) {
  VtermSession session(25, 80, ThreeMembers(), "no-such-terminal");
  // The program names the terminal type it does not know before carrying on.
  ASSERT_TRUE(session.WaitForText("no-such-terminal")) << Framed(session.Text());
  ASSERT_TRUE(session.WaitForText("Records Available :  3")) << Framed(session.Text());
  EXPECT_FALSE(session.alternate_screen());
  // The terminal keeps its own modes: it echoes and edits the line, Ctrl+C is a signal.
  EXPECT_EQ(session.Modes().c_lflag, session.initial_modes().c_lflag);
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX")) << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("GAP is a registered trademark")) << Framed(session.Text());
  session.Settle();
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  session.Settle();
  // Enter rather than any key: the terminal is still in line mode and hands over input when a line
  // ends.
  session.SendKeys("\r");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
}

TEST(EndToEndTest, QuitLeavesTheThanksMessageOnTheNormalScreen) {
  VtermSession session(25, 80, ThreeMembers());
  ToMainMenu(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForRow(12, At(30, "Thanks for using Ardolin!")))
      << Framed(session.Text());
  session.SendKeys(" ");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  // The message was drawn on the alternate screen, which is gone by now, so the program must have
  // written its last screen again on the normal one.
  EXPECT_EQ(session.Row(12), At(30, "Thanks for using Ardolin!")) << Framed(session.Text());
}

TEST(EndToEndTest, CtrlCAtTheMenuIsTheBreakStop) {
  VtermSession session(25, 80, ThreeMembers());
  ToMainMenu(session);
  // The 4 is typed but not entered, so *Break* must follow it directly on the same row.
  session.SendKeys("4\x03");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 4*Break*"))) << Framed(session.Text());
  ASSERT_TRUE(session.WaitForRow(22, "Hit any key to return to system")) << Framed(session.Text());
  // 130 is 128 plus 2, the number of SIGINT, as a shell reports a program ended by Ctrl+C.
  ExpectExit(PressKeysUntilExit(session), 130);
  ExpectTerminalRestored(session);
  const std::string after = session.Text();
  EXPECT_NE(after.find(At(25, "Choose 1-7 > 4*Break*\nHit any key to return to system\n")),
            std::string::npos)
      << Framed(after);
}

TEST(EndToEndTest, TerminatingSignalsRestoreTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    VtermSession session(25, 80, ThreeMembers());
    ToMainMenu(session);
    session.Signal(signal);
    // The program catches these signals and exits with a status of its own: 143 for SIGTERM (15)
    // and 129 for SIGHUP (1).
    ExpectExit(session.WaitForExit(), 128 + signal);
    ExpectTerminalRestored(session);
    // The last screen stays visible.
    EXPECT_EQ(session.Row(17), At(25, "7. Quit")) << Framed(session.Text());
  }
}

TEST(EndToEndTest, CrashStillRestoresTheTerminal) {
  for (const int signal : {SIGSEGV, SIGABRT}) {
    VtermSession session(25, 80, ThreeMembers());
    ToMainMenu(session);
    session.Signal(signal);
    const auto end = session.WaitForExit();
    ASSERT_TRUE(end.has_value()) << "the program did not end";
    // Unlike the terminating signals above, a crash must still end the process by the signal
    // itself once the terminal is restored, so that the parent sees the true cause.
    EXPECT_FALSE(end->exited);
    EXPECT_EQ(end->signal, signal);
    ExpectTerminalRestored(session);
  }
}

TEST(EndToEndTest, TerminalOfTwentyFourRowsShowsTheMenuInPlace) {
  VtermSession session(24, 80, ThreeMembers());
  ToMainMenu(session);
  // The menu reaches no lower than the prompt on row 21, so the loss of row 25 moves nothing.
  EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows(), 24), session.Text()));
  EXPECT_EQ(session.Cursor(), std::make_pair(21, 38));
}

TEST(EndToEndTest, TerminalOfTwentyFourRowsFollowsTheCursorToRowTwentyFive) {
  VtermSession session(24, 80, ThreeMembers());
  ToMainMenu(session);
  // A rejected answer puts the next prompt on row 24; the break stop's last line goes below it.
  session.SendKeys("1,2\r");
  ASSERT_TRUE(session.WaitForRow(24, "Choose 1-7 >")) << Framed(session.Text());
  EXPECT_EQ(session.Row(23), "Redo from start");
  session.SendKeys("\x03");
  // Rows 2 to 25 now stand on the terminal's rows 1 to 24.
  ASSERT_TRUE(session.WaitForRow(24, "Hit any key to return to system")) << Framed(session.Text());
  // Everything stands one row higher than before the break: the prompt has gone from row 24 to 23,
  // and the heading on row 3 is the program's row 4.
  EXPECT_EQ(session.Row(23), "Choose 1-7 > *Break*");
  EXPECT_EQ(session.Row(3), At(27, "Ardolin Software Development"));
  // The last line is 31 characters long, so the cursor rests in column 32.
  EXPECT_EQ(session.Cursor(), std::make_pair(24, 32));
  ExpectExit(PressKeysUntilExit(session), 130);
  ExpectTerminalRestored(session);
}

TEST(EndToEndTest, SmallTerminalShowsANoticeUntilItIsMadeLarger) {
  VtermSession session(20, 60, ThreeMembers());
  ASSERT_TRUE(session.WaitForText(kTooSmallNotice)) << Framed(session.Text());
  // No text of the program shows.
  session.Settle(milliseconds(300));
  EXPECT_EQ(session.Text().find("USERS.DAT"), std::string::npos) << Framed(session.Text());
  // The start-up screen pauses for 5 seconds: it is still there once the terminal is larger.
  session.Resize(25, 80);
  ToMainMenu(session);
  // Comparing the whole screen also shows that nothing of the notice is left after the resize.
  EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows()), session.Text()));
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  session.SendKeys(" ");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
}

}  // namespace
}  // namespace rollbook
