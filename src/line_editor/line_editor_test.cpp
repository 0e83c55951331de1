/*
 * Drives the editor with key sequences and checks the text and cursor they leave. The table in the
 * first test covers typing, editing and ignored keys, with a fresh editor for each case. The other
 * two tests look at the returned outcomes: Enter, Break, the length limit and a character that
 * cannot be typed.
 */
#include "line_editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

// The cast keeps a char above 127 from being passed on as a negative number.
Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }
Key K(KeyCode code) { return Key::Named(code); }

TEST(LineEditor, Keys) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string text;
    std::size_t cursor;
  };
  // Some cases tell the two modes apart by one result. After a, c, Left the cursor is 1: b typed
  // after one Ins gives "abc", after two Ins it replaces the c and gives "ab". After Ins and Home,
  // x replaces the a and gives "xc"; were insert still on, it would be "xac".
  const Case cases[] = {
      {"typing appends", {Char('a'), Char('b')}, "ab", 2},
      {"overwrite replaces under the cursor",
       {Char('a'), Char('b'), Char('c'), K(KeyCode::kHome), Char('x')},
       "xbc",
       1},
      {"insert mode inserts",
       {Char('a'), Char('c'), K(KeyCode::kLeft), K(KeyCode::kInsert), Char('b')},
       "abc",
       2},
      {"Ins twice is overwrite again",
       {Char('a'), Char('c'), K(KeyCode::kLeft), K(KeyCode::kInsert), K(KeyCode::kInsert),
        Char('b')},
       "ab",
       2},
      {"movement switches insert off",
       {Char('a'), Char('c'), K(KeyCode::kInsert), K(KeyCode::kHome), Char('x')},
       "xc",
       1},
      {"backspace deletes left of the cursor",
       {Char('a'), Char('b'), Char('c'), K(KeyCode::kLeft), K(KeyCode::kBackspace)},
       "ac",
       1},
      {"backspace at the start does nothing", {K(KeyCode::kBackspace), Char('a')}, "a", 1},
      {"del deletes under the cursor",
       {Char('a'), Char('b'), K(KeyCode::kHome), K(KeyCode::kDelete)},
       "b",
       0},
      {"del at the end does nothing", {Char('a'), K(KeyCode::kDelete)}, "a", 1},
      {"right at the end adds a blank", {Char('a'), K(KeyCode::kRight), Char('b')}, "a b", 3},
      {"right inside moves",
       {Char('a'), Char('b'), K(KeyCode::kHome), K(KeyCode::kRight)},
       "ab",
       1},
      {"left at the start stays", {K(KeyCode::kLeft)}, "", 0},
      {"end goes to the end", {Char('a'), Char('b'), K(KeyCode::kHome), K(KeyCode::kEnd)}, "ab", 2},
      {"esc erases the answer", {Char('a'), Char('b'), K(KeyCode::kEscape), Char('c')}, "c", 1},
      {"other extended keys are ignored", {Char('a'), Key{KeyCode::kExtended, 59}}, "a", 1},
      {"keys with no known code are ignored", {Char('a'), Key{KeyCode::kExtended, 0}}, "a", 1},
      {"control characters are not typed",
       {Char('a'), Char('\x1a'), Char('\x04'), Char('\x1c'), Char('\t'), Char('\0'), Char('b')},
       "ab",
       2},
      {"code page glyphs above 127 are typed", {Key::Character(0xAB)}, "\xab", 1},
  };
  for (const Case& c : cases) {
    LineEditor editor;
    // The outcomes are dropped here; only the final state counts.
    for (const Key& key : c.keys) editor.Apply(key);
    EXPECT_EQ(editor.text(), c.text) << c.name;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.name;
  }
}

TEST(LineEditor, OutcomesOfEnterBreakAndTheLengthLimit) {
  LineEditor editor;
  EXPECT_EQ(editor.Apply(K(KeyCode::kEnter)), LineEditor::Outcome::kAccepted);
  // Enter and Break leave the editor as it was, so the same one, still empty, is filled to the
  // limit next.
  EXPECT_EQ(editor.Apply(K(KeyCode::kBreak)), LineEditor::Outcome::kBreak);
  for (std::size_t i = 0; i < LineEditor::kMaxLength; ++i) {
    // ASSERT stops at the first wrong outcome, as the checks below need an answer of exactly 255
    // characters.
    ASSERT_EQ(editor.Apply(Char('x')), LineEditor::Outcome::kEditing);
  }
  EXPECT_EQ(editor.Apply(Char('y')), LineEditor::Outcome::kRefused);
  // Right at the end would add a blank, so it meets the same limit as a typed character.
  EXPECT_EQ(editor.Apply(K(KeyCode::kRight)), LineEditor::Outcome::kRefused);
  EXPECT_EQ(editor.text().size(), LineEditor::kMaxLength);
  editor.Apply(K(KeyCode::kHome));
  EXPECT_EQ(editor.Apply(Char('o')), LineEditor::Outcome::kEditing)
      << "overwriting does not lengthen the answer";
  // Ins has to come after Home, since moving the cursor switches insert off.
  editor.Apply(K(KeyCode::kInsert));
  EXPECT_EQ(editor.Apply(Char('i')), LineEditor::Outcome::kRefused);
  // The o replaced the first x and the refused i left no trace; had it gone in, this would read
  // "oi".
  EXPECT_EQ(editor.text().substr(0, 2), "ox");
}

// A refused key must change nothing: the a stays and the cursor remains behind it at 1.
TEST(LineEditor, CharacterTheCodePageLacksIsRefused) {
  LineEditor editor;
  editor.Apply(Char('a'));
  EXPECT_EQ(editor.Apply(K(KeyCode::kForeign)), LineEditor::Outcome::kRefused);
  EXPECT_EQ(editor.text(), "a");
  EXPECT_EQ(editor.cursor(), 1u);
}

}  // namespace
}  // namespace rollbook
