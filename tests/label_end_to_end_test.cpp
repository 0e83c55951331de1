#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/end_to_end/operator_steps.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::AwaitRow;
using test_support::GoldenRows;
using test_support::PrinterBytes;
using test_support::PrinterToFile;
using test_support::QuitFromMainMenu;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::ToMainMenu;
using test_support::UnderHeader;
using test_support::VtermSession;

constexpr std::string_view kSpacingPrompt = "Space between labels (max 6) < enter = 3 >";
constexpr std::string_view kMinimumPrompt = "Minimum Security Level to Include (0 to abort) >";
constexpr std::string_view kMaximumPrompt = "Maximum Security Level to Include (0 to abort) >";

// Four members with levels 10 to 30 in an order that is not sorted; one first name is longer
// than the 14 characters a label shows, one city is 14 characters long.
std::string Members() {
  return UserFileBytes({
      RecordBuilder()
          .FirstName("ANNA")
          .LastName("BERG")
          .StreetAddress("12 LAKE AVE")
          .City("DULUTH")
          .State("MN")
          .ZipCode("55802-1234")
          .SecurityLevel(10),
      RecordBuilder()
          .FirstName("EVANGELINE-MARY")
          .LastName("FINN")
          .StreetAddress("9 RIVER RD")
          .City("MANKATO")
          .State("MN")
          .ZipCode("56001")
          .SecurityLevel(30),
      RecordBuilder()
          .FirstName("HAL")
          .LastName("GRAY")
          .StreetAddress("400 WOODWARD AVE APT 12")
          .City("SAN BERNARDINO")
          .State("CA")
          .ZipCode("92401")
          .SecurityLevel(15),
      RecordBuilder()
          .FirstName("CARL")
          .LastName("DIAZ")
          .StreetAddress("77 MESA ST")
          .City("EL PASO")
          .State("TX")
          .ZipCode("79901")
          .SecurityLevel(20),
  });
}

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

std::string EmptyLines(int count) {
  std::string bytes;
  for (int line = 0; line < count; ++line) bytes += "\r\n";
  return bytes;
}

std::string TemplateBytes() {
  return Line("xxxxxxxxxxxxxx xxxxxxxxxxxxxx") + Line("xxxxxxxxxxxxxxxxxxxxxxxxxx") +
         Line("xxxxxxxxxxxxxx xxxxxxxx xxxxx");
}

// The three printed lines of one member's label.
struct Label {
  std::string_view name;
  std::string_view street;
  std::string_view place;
};

// Every piece keeps the blanks that fill its field, and a first name is cut to 14 characters.
constexpr Label kBerg{"ANNA           BERG          ", "12 LAKE AVE               ",
                      "DULUTH         MN       55802"};
constexpr Label kFinn{"EVANGELINE-MAR FINN          ", "9 RIVER RD                ",
                      "MANKATO        MN       56001"};
constexpr Label kGray{"HAL            GRAY          ", "400 WOODWARD AVE APT 12   ",
                      "SAN BERNARDINO CA       92401"};
constexpr Label kDiaz{"CARL           DIAZ          ", "77 MESA ST                ",
                      "EL PASO        TX       79901"};

// The labels given, each followed by `spacing` empty lines.
std::string Labels(const std::vector<Label>& labels, int spacing) {
  std::string bytes;
  for (const Label& label : labels) {
    bytes += Line(label.name) + Line(label.street) + Line(label.place) + EmptyLines(spacing);
  }
  return bytes;
}

// The labels of levels 10 to 20, in file order.
std::string LabelsTenToTwenty(int spacing) { return Labels({kBerg, kGray, kDiaz}, spacing); }

void ToLabelsMenu(VtermSession& session) {
  ASSERT_NO_FATAL_FAILURE(ToMainMenu(session));
  session.SendKeys("2\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 15, At(21, "Choose 1-3 >")));
  EXPECT_TRUE(SameScreen(ScreenOf(UnderHeader({
                             {10, At(21, "1. Print (2) Label Templates for Alignment")},
                             {11, At(21, "2. Security Level Options and Label Printing")},
                             {12, At(21, "3. Return to Main Menu")},
                             {15, At(21, "Choose 1-3 >")},
                         })),
                         session.Text()));
}

// Runs the label run from the labels menu for the range 10 to 20, and checks its screen.
void RunLabelsTenToTwenty(VtermSession& session) {
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 10, At(18, kMinimumPrompt)));
  session.SendKeys("10\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 11, At(18, kMaximumPrompt)));
  session.SendKeys("20\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 14, "Preparing to print ..... wait for delay!"));
  EXPECT_TRUE(SameScreen(ScreenOf(UnderHeader({
                             {10, At(18, std::string(kMinimumPrompt) + " 10")},
                             {11, At(18, std::string(kMaximumPrompt) + " 20")},
                             {14, "Preparing to print ..... wait for delay!"},
                         })),
                         session.Text()));
}

// Ends the 8-second pause with the labels menu's answer: the key stays in the type-ahead.
void AnswerLabelsMenuDuringThePause(VtermSession& session, std::string_view choice) {
  session.SendKeys(choice);
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 15, At(21, "Choose 1-3 > " + std::string(choice))));
  EXPECT_EQ(session.Row(10), At(21, "1. Print (2) Label Templates for Alignment"));
  session.SendKeys("\r");
}

TEST(LabelEndToEndTest, TemplatesSetTheSpacingThatTheLabelRunUses) {
  VtermSession session(25, 80, Members(), "xterm-256color", PrinterToFile());
  ASSERT_NO_FATAL_FAILURE(ToLabelsMenu(session));
  session.SendKeys("1\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 12, At(21, kSpacingPrompt)));
  // Byte 171 of the console's code page is the one-half sign on a UTF-8 terminal.
  const std::string stock_line = "Uses 1 x 3\u00bd Mailing Labels!";
  GoldenRows rows = UnderHeader({{10, At(28, stock_line)}, {12, At(21, kSpacingPrompt)}});
  EXPECT_TRUE(SameScreen(ScreenOf(rows), session.Text()));
  EXPECT_EQ(session.Cursor(), std::make_pair(12, 21 + static_cast<int>(kSpacingPrompt.size()) + 1));
  EXPECT_FALSE(PrinterBytes(session).has_value());

  session.SendKeys("2\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 14, "Preparing to Print ..... wait for delay!"));
  rows.push_back({12, At(21, std::string(kSpacingPrompt) + " 2")});
  rows.push_back({14, "Preparing to Print ..... wait for delay!"});
  EXPECT_TRUE(SameScreen(ScreenOf(rows), session.Text()));
  // The message comes after the templates have been handed to the printer.
  const std::string templates = TemplateBytes() + EmptyLines(2) + TemplateBytes();
  EXPECT_EQ(PrinterBytes(session), templates);

  ASSERT_NO_FATAL_FAILURE(AnswerLabelsMenuDuringThePause(session, "2"));
  ASSERT_NO_FATAL_FAILURE(RunLabelsTenToTwenty(session));
  EXPECT_EQ(PrinterBytes(session), templates + LabelsTenToTwenty(2));

  ASSERT_NO_FATAL_FAILURE(AnswerLabelsMenuDuringThePause(session, "3"));
  QuitFromMainMenu(session);
  EXPECT_EQ(PrinterBytes(session), templates + LabelsTenToTwenty(2));
}

TEST(LabelEndToEndTest, LabelRunBeforeAnyTemplatesLeavesThreeEmptyLines) {
  VtermSession session(25, 80, Members(), "xterm-256color", PrinterToFile());
  ASSERT_NO_FATAL_FAILURE(ToLabelsMenu(session));
  session.SendKeys("2\r");
  ASSERT_NO_FATAL_FAILURE(RunLabelsTenToTwenty(session));
  EXPECT_EQ(PrinterBytes(session), LabelsTenToTwenty(3));

  // A second run, the whole file in range: the spacing the first run settled holds.
  ASSERT_NO_FATAL_FAILURE(AnswerLabelsMenuDuringThePause(session, "2"));
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 10, At(18, kMinimumPrompt)));
  session.SendKeys("-5\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 11, At(18, kMaximumPrompt)));
  session.SendKeys("30\r");
  ASSERT_NO_FATAL_FAILURE(AwaitRow(session, 14, "Preparing to print ..... wait for delay!"));
  EXPECT_EQ(PrinterBytes(session), LabelsTenToTwenty(3) + Labels({kBerg, kFinn, kGray, kDiaz}, 3));

  ASSERT_NO_FATAL_FAILURE(AnswerLabelsMenuDuringThePause(session, "3"));
  QuitFromMainMenu(session);
}

}  // namespace
}  // namespace rollbook
