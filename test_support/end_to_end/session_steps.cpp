/*
 * Drives a program through a VtermSession by sending raw key bytes, then judges the emulated
 * screen, the exit status and the terminal modes. The steps use gtest's fatal ASSERT macros, which
 * return only from the helper they stand in. A caller therefore runs on after a failed step unless
 * it checks HasFatalFailure.
 */
#include "test_support/end_to_end/session_steps.h"

#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>

namespace rollbook::test_support {

void ToMainMenu(VtermSession& session) {
  ASSERT_TRUE(session.WaitForText("Valid 'USERS.DAT' file found...")) << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX")) << Framed(session.Text());
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 >"))) << Framed(session.Text());
  // The prompt can already match while typed-ahead keys are unanswered, so the redraws they cause
  // are drained before the caller sends anything.
  session.Settle();
}

bool ShowsAnywhere(std::string text, std::string needle) {
  const auto squeeze = [](std::string& s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  };
  squeeze(text);
  squeeze(needle);
  return text.find(needle) != std::string::npos;
}

void PressEscape(VtermSession& session) {
  session.SendKeys("\x1b");
  // Settling waits for a quiet period far longer than the Esc delay.
  session.Settle();
}

std::optional<ProgramExit> PressKeysUntilExit(VtermSession& session) {
  // Twenty tries of up to 500 ms each bound the whole wait to about ten seconds.
  for (int attempt = 0; attempt < 20; ++attempt) {
    session.SendKeys("x");
    if (auto end = session.WaitForExit(std::chrono::milliseconds(500))) return end;
  }
  return std::nullopt;
}

void ExpectExit(const std::optional<ProgramExit>& end, int code) {
  // Fatal, because the lines below dereference `end`.
  ASSERT_TRUE(end.has_value()) << "the program did not end";
  EXPECT_TRUE(end->exited) << "killed by signal " << end->signal;
  EXPECT_EQ(end->code, code);
}

void ExpectTerminalRestored(const VtermSession& session) {
  const termios now = session.Modes();
  const termios& before = session.initial_modes();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
  EXPECT_FALSE(session.alternate_screen()) << "still on the alternate screen";
}

}  // namespace rollbook::test_support
