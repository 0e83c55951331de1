#include "print_model/print_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rollbook {
namespace {

TEST(NumberText, SignDigitsAndTrailingBlank) {
  struct Case {
    std::int64_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, " 0 "},
      {7, " 7 "},
      {255, " 255 "},
      {-12, "-12 "},
      {-5, "-5 "},
      {32767, " 32767 "},
      {-32768, "-32768 "},
      {2147483647, " 2147483647 "},
      {-2147483648LL, "-2147483648 "},
      {INT64_MAX, " 9223372036854775807 "},
      {INT64_MIN, "-9223372036854775808 "},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value).view(), c.text) << c.value;
}

// A channel that records what it was given, with a plain 80-column line.
class RecordingChannel : public PrintTarget {
 public:
  int CharactersOnLine() const override { return column_; }
  void Put(std::uint8_t byte) override {
    out += static_cast<char>(byte);
    ++column_;
  }
  void LineEnd() override {
    out += '|';
    column_ = 0;
  }
  std::string out;
  int column_ = 0;
};

TEST(FitRule, ItemStartsNewLineOnlyWhenItDoesNotFitAndLineIsNotEmpty) {
  struct Case {
    int already;
    std::size_t item_length;
    bool line_end_first;
  };
  const Case cases[] = {
      {69, 11, false},  // exactly fills the line
      {64, 16, false}, {64, 17, true},
      {0, 100, false},  // longer than a line on an empty line: not split by this rule
      {79, 0, false},   // an empty item never ends a line
      {80, 1, true},
  };
  for (const Case& c : cases) {
    RecordingChannel channel;
    channel.column_ = c.already;
    PrintItem(channel, std::string(c.item_length, 'x'), Ending::kKeepLine);
    const bool ended = !channel.out.empty() && channel.out[0] == '|';
    EXPECT_EQ(ended, c.line_end_first) << c.already << " + " << c.item_length;
  }
}

TEST(TabTo, PadsForwardOrEndsTheLineFirst) {
  struct Case {
    int column;  // 1-based column the channel stands at
    int target;
    std::string out;
  };
  const Case cases[] = {
      {1, 27, std::string(26, ' ')},
      {27, 27, ""},
      {30, 27, "|" + std::string(26, ' ')},
      {5, 0, "|"},                           // below 1 counts as 1
      {1, 81, ""},                           // 81 folds to 1
      {1, 107, std::string(26, ' ')},        // 107 folds to 27
      {81, 80, "|" + std::string(79, ' ')},  // a full line is beyond every column
  };
  for (const Case& c : cases) {
    RecordingChannel channel;
    channel.column_ = c.column - 1;
    TabTo(channel, c.target);
    EXPECT_EQ(channel.out, c.out) << c.column << " -> " << c.target;
  }
}

}  // namespace
}  // namespace rollbook
