// Keys that come faster than the program reads them: a long paste, keys in every pause, a key
// held down while a report prints. Every key reaches the next prompt that reads, once, in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support/end_to_end/reliability_support.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

constexpr std::size_t kLongestAnswer = 255;

// `count` keys of letters a to z over and over, so that a lost or doubled key shows.
std::string Letters(std::size_t count) {
  std::string keys;
  for (std::size_t i = 0; i < count; ++i) keys += static_cast<char>('a' + i % 26);
  return keys;
}

// The answer echoed from row `row`, column `column` on, over the rows below it.
std::string EchoFrom(const VtermSession& session, int row, int column) {
  const std::string first = session.Row(row);
  const auto start = static_cast<std::size_t>(column - 1);
  std::string echo = first.size() > start ? first.substr(start) : "";
  for (int next = row + 1; next <= 24 && !session.Row(next).empty(); ++next) {
    echo += session.Row(next);
  }
  return echo;
}

void QuitFromMainMenu(VtermSession& session) {
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
  ExpectTerminalRestored(session);
}

class TypeAheadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AdoptOrphans(); }
};

TEST_F(TypeAheadTest, TenThousandKeysPastedAtAPromptKeepTheFirst255) {
  VtermSession session(25, 80, NumberedMembers(3));
  ToMainMenu(session);
  const std::string paste = Letters(10'000);
  session.SendKeys(paste);
  // The prompt "Choose 1-7 > " at column 25: the answer starts at column 38 of row 21.
  const std::string kept = paste.substr(0, kLongestAnswer);
  const auto deadline = std::chrono::steady_clock::now() + VtermSession::kPatience;
  while (EchoFrom(session, 21, 38) != kept && std::chrono::steady_clock::now() < deadline) {
    session.Settle(milliseconds(50));
  }
  EXPECT_EQ(EchoFrom(session, 21, 38), kept) << Framed(session.Text());
  EXPECT_GE(session.bells(), 1) << "the refused keys rang no bell";

  // Still answering: the long answer matches no choice and the menu comes back empty.
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  session.Settle();
  EXPECT_EQ(session.Row(22), "") << Framed(session.Text());
  QuitFromMainMenu(session);
}

// The key goes in once the pause's screen shows. One that comes before the pause has begun
// does not end it early, so it is still delivered, only later.
TEST_F(TypeAheadTest, KeyTypedInEveryPauseReachesTheNextPrompt) {
  VtermSession session(25, 80, NumberedMembers(3));
  // Start-up and title pauses: a key in each, both at the main menu prompt, in order.
  ASSERT_TRUE(session.WaitForText("Records Available :  3")) << Framed(session.Text());
  session.SendKeys("1");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX")) << Framed(session.Text());
  session.SendKeys("2");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());

  // The error pause of the security level report: the key is at the report menu prompt.
  PressEscape(session);
  session.SendKeys("1\r");
  ASSERT_TRUE(session.WaitForRow(23, At(17, "Choose 1-13 >"))) << Framed(session.Text());
  session.SendKeys("2\r5\r3\r");
  ASSERT_TRUE(session.WaitForText("ERROR IN MAXIMUM ENTRY")) << Framed(session.Text());
  session.SendKeys("9");
  ASSERT_TRUE(session.WaitForRow(23, At(17, "Choose 1-13 > 9"))) << Framed(session.Text());

  // The delay after the label templates: the key is at the labels menu prompt.
  PressEscape(session);
  session.SendKeys("13\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  session.SendKeys("2\r");
  ASSERT_TRUE(session.WaitForText("Choose 1-3 >")) << Framed(session.Text());
  session.SendKeys("1\r");
  ASSERT_TRUE(session.WaitForText("Space between labels (max 6) < enter = 3 >"))
      << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("Preparing to Print ..... wait for delay!"))
      << Framed(session.Text());
  session.SendKeys("3");
  ASSERT_TRUE(session.WaitForText("Choose 1-3 > 3")) << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());

  // The quit pause: the key ends it, and the program.
  session.Settle();
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  session.SendKeys("x");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  // The templates went to the printer file, nothing else did.
  EXPECT_TRUE(std::filesystem::exists(session.directory() / "PRINTER.TXT"));
}

TEST_F(TypeAheadTest, KeysHeldDownWhileAReportPrintsGoToTheReportMenuPrompt) {
  std::optional<FifoReader> printer;
  Launch launch;
  launch.prepare = [&](const std::filesystem::path& directory) {
    printer.emplace(directory / "printer.fifo");
  };
  VtermSession session(25, 80, NumberedMembers(3000), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "printer.fifo"}}, launch);
  // The key that starts the printing is taken by the key wait before it.
  StartCompleteList(session, "\r");
  if (HasFatalFailure()) return;

  // A key for every few lines the printer takes, as long as the report lasts.
  std::string typed;
  const std::string menu_prompt = At(17, "Choose 1-13 >");
  const auto deadline = std::chrono::steady_clock::now() + VtermSession::kPatience;
  while (session.Row(23).rfind(menu_prompt, 0) != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << Framed(session.Text());
    printer->ReadAtLeast(printer->bytes().size() + 4096, milliseconds(50));
    if (typed.size() < 40) {
      typed += static_cast<char>('0' + typed.size() % 10);
      session.SendKeys(typed.substr(typed.size() - 1));
    }
    session.WaitForRow(23, menu_prompt, milliseconds(5));
  }
  ASSERT_GT(typed.size(), 5u) << "the report was over before keys came";
  EXPECT_TRUE(session.WaitForRow(23, menu_prompt + " " + typed)) << Framed(session.Text());
  while (printer->ReadAtLeast(printer->bytes().size() + 1, milliseconds(200))) {
  }
  // The whole report reached the printer.
  EXPECT_NE(printer->bytes().find(NumberedMemberLine(3000) + "\r\n"), std::string::npos);

  PressEscape(session);
  session.SendKeys("13\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  QuitFromMainMenu(session);
  EXPECT_TRUE(NoProcessLeft());
}

}  // namespace
}  // namespace rollbook
