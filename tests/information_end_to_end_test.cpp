/*
 * Drives the program through a 25 by 80 terminal session from the main menu to the instructions
 * and back, compares that screen whole with its expected text, then quits and checks that nothing
 * was printed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/end_to_end/operator_steps.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::AwaitRow;
using test_support::Framed;
using test_support::QuitFromMainMenu;
using test_support::SameScreen;
using test_support::ToMainMenu;
using test_support::VtermSession;

TEST(InformationEndToEndTest, InstructionsStandAtTheirRowsAndTheKeyReturnsToTheMainMenu) {
  VtermSession session(25, 80, UserFileBytes({RecordBuilder().FirstName("ANNA")}), "xterm-256color",
                       test_support::PrinterToFile());
  // A fatal failure inside a helper returns only from that helper; the wrapper ends the test too.
  ASSERT_NO_FATAL_FAILURE(ToMainMenu(session));
  session.SendKeys("3\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 19, At(27, "< hit any key to continue >")));

  EXPECT_TRUE(SameScreen(test_support::InstructionsGolden(), session.Text()));

  // The key is taken by the wait: the main menu's prompt comes back empty.
  session.SendKeys("5");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 11, At(25, "1. Print Report Menu")));
  // Had the 5 leaked past the wait, this row would read "Choose 1-7 > 5" and the comparison would
  // fail.
  EXPECT_EQ(session.Row(21), At(25, "Choose 1-7 >")) << Framed(session.Text());
  EXPECT_EQ(session.Row(4), At(27, "Ardolin Software Development")) << Framed(session.Text());
  QuitFromMainMenu(session);
  // Looked at only after quitting, so output written during the exit counts too.
  EXPECT_FALSE(test_support::PrinterBytes(session).has_value()) << "nothing was printed";
}

}  // namespace
}  // namespace rollbook
