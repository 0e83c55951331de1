/*
 * Runs the whole program against a fake console and a user file in a temporary folder, then checks
 * the exit status, the screen and the time passed on the fake clock. Keys are queued before the
 * run, some with a delay, and a run whose keys run out at the menu prompt ends with status 0.
 * Tests that need a picture from the middle of a run give a second console their own display and
 * keep what it is shown.
 */
#include "menus/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/fake_console.h"
#include "test_support/golden_screen.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test_support::At;
using test_support::MainMenuRows;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::TestConsole;
using test_support::TitleRows;

class ProgramTest : public ::testing::Test {
 protected:
  fs::path UserFile() const { return folder_ / "USERS.DAT"; }
  // These tests depend on the length alone, so the content is all blanks.
  void WriteUserFile(std::size_t length) const {
    std::ofstream(UserFile(), std::ios::binary) << std::string(length, ' ');
  }
  // Runs the program until it ends; the screen model holds what was last shown.
  int Run() { return RunProgram(t_.console, UserFile()); }
  std::string Screen() const { return t_.console.screen().Render(); }

  test_support::TempFolder temp_;
  // Refers into temp_, which must therefore be declared first.
  const fs::path& folder_ = temp_.path();
  TestConsole t_;
};

TEST_F(ProgramTest, MissingFileShowsTheMessageThenEnds) {
  EXPECT_EQ(Run(), 0);
  // Opening creates the missing file, so an empty one is left behind.
  EXPECT_TRUE(fs::exists(UserFile()));
  EXPECT_EQ(fs::file_size(UserFile()), 0u);
  EXPECT_TRUE(SameScreen(ScreenOf({}), Screen())) << "the screen is cleared after the message";
}

TEST_F(ProgramTest, MissingFileMessageRowsAndPause) {
  // A key pressed during the 5-second pause ends it; the message is on screen until then.
  t_.keys.Type("q", seconds(2));
  const auto start = t_.clock.Steady();
  // Keeps the latest picture shown. The clearing that follows the message does not reach it, so
  // the message can still be compared after the run.
  struct Spy : Display {
    void Show(const rollbook::Screen& screen) override { last = screen.Render(); }
    std::string last;
  };
  Spy spy;
  // Shares keys, clock and printer with the fixture but draws on the spy.
  Console console(spy, t_.keys, t_.clock, t_.printer, true);
  EXPECT_EQ(RunProgram(console, UserFile()), 0);
  EXPECT_EQ(t_.clock.Steady() - start, seconds(2));
  EXPECT_TRUE(SameScreen(ScreenOf({{12, At(27, "'USERS.DAT' file is missing....")},
                                   {14, At(27, "Please place that file here....")}}),
                         spy.last));
}

TEST_F(ProgramTest, EmptyFileIsTheSameAsAMissingOne) {
  WriteUserFile(0);
  const auto start = t_.clock.Steady();
  EXPECT_EQ(Run(), 0);
  // No key is queued, so the pause runs its full length.
  EXPECT_GE(t_.clock.Steady() - start, seconds(5));
  EXPECT_EQ(t_.printer.opens(), 0);
}

TEST_F(ProgramTest, ValidFileShowsTheRecordCountThenTitleThenMenu) {
  struct Case {
    std::size_t length;
    const char* count_line;
  };
  // Records are 414 bytes and a partial one does not count: 300 bytes give 0, and 414 * 3 + 100 =
  // 1342 bytes give 3. A file of 300 bytes still passes as valid because it is not empty. The
  // number brings a blank on either side, hence the two blanks before the digit.
  const Case cases[] = {{300, "Records Available :  0 "},
                        {414 * 3 + 100, "Records Available :  3 "}};
  for (const Case& c : cases) {
    WriteUserFile(c.length);
    TestConsole t;
    struct Spy : Display {
      void Show(const rollbook::Screen& screen) override { shown.push_back(screen.Render()); }
      std::vector<std::string> shown;
    };
    Spy spy;
    Console console(spy, t.keys, t.clock, t.printer, true);
    const auto start = t.clock.Steady();
    EXPECT_EQ(RunProgram(console, UserFile()), 0);
    EXPECT_GE(t.clock.Steady() - start, seconds(10)) << "two pauses of 5 seconds";
    ASSERT_GE(spy.shown.size(), 3u);
    EXPECT_TRUE(SameScreen(
        ScreenOf({{12, At(27, "Valid 'USERS.DAT' file found...")}, {14, At(28, c.count_line)}}),
        spy.shown.front()));
    // Searched for instead of indexed, as the number of pictures shown is left open.
    const auto title = std::find(spy.shown.begin(), spy.shown.end(), ScreenOf(TitleRows()));
    EXPECT_NE(title, spy.shown.end());
    EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows()), spy.shown.back()))
        << "input ends at the main menu prompt";
  }
}

TEST_F(ProgramTest, KeyDuringThePausesIsTypedAheadIntoTheMenuPrompt) {
  WriteUserFile(414);
  // The key comes one second into the first pause and must survive until the prompt reads it.
  t_.keys.Type("4", seconds(1));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t_.console.screen().RowText(21), At(25, "Choose 1-7 > 4"));
}

TEST_F(ProgramTest, UnmatchedChoicesRedrawTheMenu) {
  WriteUserFile(414);
  // "17" and "1 2" begin with a valid digit and "07" equals 7 as a number, yet none of them is the
  // exact text of a choice.
  for (const char* choice : {"", "8", "0", "12", "17", "x", "07", "1 2"}) t_.keys.Answer(choice);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(SameScreen(ScreenOf(MainMenuRows()), Screen()));
}

TEST_F(ProgramTest, QuitShowsTheFarewellForThreeSeconds) {
  WriteUserFile(414);
  t_.keys.Answer("  7");
  const auto start = t_.clock.Steady();
  EXPECT_EQ(Run(), 0);
  // Two start-up pauses of 5 seconds and the farewell's 3.
  EXPECT_EQ(t_.clock.Steady() - start, seconds(13));
  EXPECT_TRUE(SameScreen(ScreenOf({{12, At(30, "Thanks for using Ardolin!")}}), Screen()));
  EXPECT_EQ(t_.keys.left(), 0u);
}

TEST_F(ProgramTest, RejectedMenuAnswerAsksAgainAtColumnOne) {
  WriteUserFile(414);
  t_.keys.Answer("1,2");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t_.console.screen().RowText(21), At(25, "Choose 1-7 > 1,2"));
  EXPECT_EQ(t_.console.screen().RowText(22), "");
  // The comma is turned down inside the prompt call, so the menu is not redrawn and the question
  // comes back without the move to column 25.
  EXPECT_EQ(t_.console.screen().RowText(23), "Redo from start");
  EXPECT_EQ(t_.console.screen().RowText(24), "Choose 1-7 >");
}

TEST_F(ProgramTest, BreakAtTheMenuPrompt) {
  WriteUserFile(414);
  // The two pauses take 10 seconds, so the 5 arrives at the prompt. The k answers the key wait
  // that follows the break.
  t_.keys.Type("5", seconds(11)).Press(KeyCode::kBreak).Type("k", seconds(1));
  // 128 + 2, the usual shell status for an interrupt.
  EXPECT_EQ(Run(), 130);
  EXPECT_EQ(t_.console.screen().RowText(21), At(25, "Choose 1-7 > 5*Break*"));
  EXPECT_EQ(t_.console.screen().RowText(22), "Hit any key to return to system");
  EXPECT_EQ(t_.keys.left(), 0u);
}

TEST_F(ProgramTest, UserFileFailureEndsThroughTheStop) {
  // A folder in the file's place makes opening fail.
  fs::create_directory(UserFile());
  t_.keys.Type("k", seconds(1));
  EXPECT_EQ(Run(), 1);
  const std::string row = t_.console.screen().RowText(2);
  // Searching back from position 0 tests only the start of the row, so the address behind it may
  // vary.
  EXPECT_EQ(row.rfind("Path/File access error in module ROLMAN   at address ", 0), 0u) << row;
  EXPECT_EQ(t_.console.screen().RowText(4), "Hit any key to return to system");
}

TEST_F(ProgramTest, SignalAtAPromptEndsWithItsStatus) {
  WriteUserFile(414);
  // Second 12 lies past the 10 seconds of pauses, so the signal comes while the prompt waits. The
  // status is 128 + 1 = 129.
  t_.keys.Signal(1, seconds(12));
  EXPECT_EQ(Run(), 129);
}

}  // namespace
}  // namespace rollbook
