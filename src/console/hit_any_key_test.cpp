/*
 * Queues one key and a later answer, so that the next prompt shows that the wait took the key and
 * nothing more.
 */
#include "console/hit_any_key.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/fake_console.h"
#include "test_support/golden_screen.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::TestConsole;

TEST(HitAnyKey, PromptAtColumn27AndTheKeyIsConsumed) {
  TestConsole t;
  t.keys.Type("k").Answer("next");
  HitAnyKey(t.console);
  EXPECT_EQ(t.console.screen().RowText(3), At(27, "< hit any key to continue >"));
  EXPECT_EQ(t.console.screen().row(), 4);
  EXPECT_EQ(t.console.PromptText(""), "next");
}

}  // namespace
}  // namespace rollbook
