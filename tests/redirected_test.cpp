#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "test_support/end_to_end/piped_program.h"
#include "test_support/golden_screen.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::PipedProgram;

std::string TwoMembers() {
  return UserFileBytes({RecordBuilder().FirstName("ANNA").LastName("BERG"),
                        RecordBuilder().FirstName("CARL").LastName("DIAZ")});
}

// A key typed during a pause. The row before the pause comes out just before the pause begins,
// and a key that comes before it does not cut it short (the test then only takes longer).
void KeyInPause(PipedProgram& program, std::string_view key) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  program.Send(key);
}

// A key in each pause, as in a terminal: the rows come out as they are finished, so each
// pause's last row is there to wait for.
void ToMainMenu(PipedProgram& program) {
  ASSERT_TRUE(program.WaitForLine(At(28, "Records Available :  2"))) << program.output();
  KeyInPause(program, "\r");
  ASSERT_TRUE(program.WaitForLine(At(27, "The Replacement For DELVOREX"))) << program.output();
  KeyInPause(program, "\r");
  ASSERT_TRUE(program.WaitForLine(At(25, "Choose 1-7 >"))) << program.output();
  ASSERT_TRUE(program.WaitForLine(At(15, "GAP is a registered trademark of GAP Development Co.")));
}

TEST(RedirectedTest, ScreenRowsComeOutAsLinesOfText) {
  PipedProgram program(TwoMembers());
  ToMainMenu(program);
  program.Send("7\r");
  ASSERT_TRUE(program.WaitForLine(At(30, "Thanks for using Ardolin!"))) << program.output();
  KeyInPause(program, " ");
  const auto end = program.WaitForExit();
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 0);
  const std::string& output = program.output();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "escape sequences in plain output";
  EXPECT_TRUE(output.starts_with(At(27, "Valid 'USERS.DAT' file found...") + "\n" +
                                 At(28, "Records Available :  2") + "\n"))
      << output;
  EXPECT_TRUE(output.ends_with(At(25, "Choose 1-7 > 7") + "\n" +
                               At(30, "Thanks for using Ardolin!") + "\n"))
      << output;
}

TEST(RedirectedTest, EndOfInputAtAPromptEndsTheProgram) {
  PipedProgram program(TwoMembers());
  ToMainMenu(program);
  program.Send("12");
  program.CloseInput();
  const auto end = program.WaitForExit();
  ASSERT_TRUE(end.has_value()) << "the program did not end at the end of its input";
  EXPECT_EQ(end->code, 0);
  // The row being typed on is written at the end.
  EXPECT_TRUE(program.output().ends_with(At(25, "Choose 1-7 > 12") + "\n")) << program.output();
}

TEST(RedirectedTest, BreakStopDoesNotWaitForAKey) {
  PipedProgram program(TwoMembers());
  ToMainMenu(program);
  program.Send("3\x03");
  const auto end = program.WaitForExit();
  ASSERT_TRUE(end.has_value()) << "the program waited after the break";
  EXPECT_EQ(end->code, 130);
  EXPECT_TRUE(program.output().ends_with(At(25, "Choose 1-7 > 3*Break*") + "\n"))
      << program.output();
  EXPECT_EQ(program.output().find("Hit any key"), std::string::npos);
}

}  // namespace
}  // namespace rollbook
