/*
 * Runs one table of inputs through both escaping functions; their results differ only in the rows
 * with a newline or a backslash.
 */
#include "base/escaped_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace rollbook {
namespace {

struct EscapeCase {
  std::string_view text;
  std::string_view escaped;
  std::string_view lines;
};

// Control bytes become visible escapes; a line end is kept only where lines are asked for.
TEST(EscapedTextTest, ControlBytesAreWrittenAsEscapes) {
  // The NUL row states its length, 4, because a view built from the bare literal would end before
  // the NUL. The row with \xc3\xbc holds a two-byte UTF-8 character, which must come back
  // unchanged.
  constexpr EscapeCase kCases[] = {
      {"plain name.xlsx", "plain name.xlsx", "plain name.xlsx"},
      {"a\nb", "a\\nb", "a\nb"},
      {"\x1b]0;title\x07", "\\e]0;title\\x07", "\\e]0;title\\x07"},
      {"\x1b[2J", "\\e[2J", "\\e[2J"},
      {"tab\there\r", "tab\\there\\r", "tab\\there\\r"},
      {"del\x7f", "del\\x7F", "del\\x7F"},
      {"back\\slash", "back\\\\slash", "back\\slash"},
      {"Z\xc3\xbcr", "Z\xc3\xbcr", "Z\xc3\xbcr"},
      {std::string_view("nul\0", 4), "nul\\x00", "nul\\x00"},
  };
  for (const auto& [text, escaped, lines] : kCases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(EscapedText(text), escaped);
    EXPECT_EQ(EscapedLines(text), lines);
  }
}

}  // namespace
}  // namespace rollbook
