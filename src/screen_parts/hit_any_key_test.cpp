/*
 * Checks the key wait against a fake console and scripted keys.
 */
#include "screen_parts/hit_any_key.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/fake_console.h"

namespace rollbook {
namespace {

using test_support::TestConsole;

// The wait takes only the k: had it stayed in the input, the next prompt would read "knext".
TEST(HitAnyKey, PromptAtColumn27AndTheKeyIsConsumed) {
  TestConsole t;
  t.keys.Type("k").Answer("next");
  HitAnyKey(t.console);
  EXPECT_EQ(t.console.screen().RowText(3), std::string(26, ' ') + "< hit any key to continue >");
  EXPECT_EQ(t.console.screen().row(), 4);
  EXPECT_EQ(t.console.PromptText(""), "next");
}

}  // namespace
}  // namespace rollbook
