/*
 * Drives the whole menu loop with queued keys and compares what reaches the printer, the screen
 * and the clock. The answers go in order to the menu and to the prompts of the choice just made,
 * and each sequence ends with a 3, without which LabelsMenu would ask on. Tests that print labels
 * read a small temporary user file.
 */
#include "labels/labels_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_support/fake_console.h"
#include "test_support/label_fixture.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using std::chrono::seconds;
using test_support::At;
using test_support::EmptyPrinterLines;
using test_support::Escaped;
using test_support::PrinterBytes;
using test_support::SameScreen;
using test_support::ScreenOf;
using test_support::TemplateBytes;
using test_support::TempUserFile;
using test_support::TestConsole;
using test_support::UnderHeader;

// One member at level 10 whose label is easy to spell out.
std::vector<RecordBuilder> OneMember() {
  RecordBuilder record;
  record.FirstName("Ann")
      .LastName("Oakes")
      .StreetAddress("12 Birch Lane")
      .City("Ashford")
      .State("WI")
      .ZipCode("53999")
      .SecurityLevel(10);
  return {record};
}

// Spelled out in full instead of computed: the last name starts at character 15, after the 14 of
// the first name and the joining blank.
std::string AnnsLabel() {
  return PrinterBytes("Ann            Oakes         ") +
         PrinterBytes("12 Birch Lane             ") + PrinterBytes("Ashford        WI       53999");
}

TEST(LabelsMenuTest, DrawsItsItemsAndPromptUnderTheHeader) {
  TestConsole t;
  t.keys.Answer("3");
  LabelSpacing spacing;
  LabelsMenu(t.console, "unused", spacing);
  EXPECT_TRUE(SameScreen(ScreenOf(UnderHeader({
                             {10, At(21, "1. Print (2) Label Templates for Alignment")},
                             {11, At(21, "2. Security Level Options and Label Printing")},
                             {12, At(21, "3. Return to Main Menu")},
                             {15, At(21, "Choose 1-3 > 3")},
                         })),
                         t.console.screen().Render()));
  EXPECT_EQ(t.printer.bytes(), "");
}

TEST(LabelsMenuTest, EveryAnswerButTwoAndThreePrintsTheTemplates) {
  // The answer is compared as a whole, so " 1 " and "12" are not taken for a menu number and print
  // the templates like any other text.
  const std::vector<std::string> answers{"1", "4", "x", "", " 1 ", "12"};
  for (const std::string& answer : answers) {
    SCOPED_TRACE("menu answer \"" + answer + "\"");
    TestConsole t;
    // The "2" goes to the spacing prompt of the templates, not to the menu, which is why two empty
    // lines are expected.
    t.keys.Answer(answer).Answer("2").Answer("3");
    LabelSpacing spacing;
    LabelsMenu(t.console, "unused", spacing);
    EXPECT_EQ(Escaped(t.printer.bytes()),
              Escaped(TemplateBytes() + EmptyPrinterLines(2) + TemplateBytes()));
  }
}

TEST(LabelsMenuTest, TwoRunsTheLabelsBySecurityLevel) {
  TempUserFile file(UserFileBytes(OneMember()));
  TestConsole t;
  // One answer for the menu, two for the ends of the range, then the return.
  t.keys.Answer("2").Answer("10").Answer("10").Answer("3");
  LabelSpacing spacing;
  LabelsMenu(t.console, file.path(), spacing);
  EXPECT_EQ(Escaped(t.printer.bytes()), Escaped(AnnsLabel() + EmptyPrinterLines(3)));
  // No templates ran before, so the label run itself replaced the 0 by the default.
  EXPECT_EQ(spacing.lines, 3);
}

TEST(LabelsMenuTest, SpacingOutlivesLeavingTheMenu) {
  TempUserFile file(UserFileBytes(OneMember()));
  TestConsole t;
  LabelSpacing spacing;
  // Here 5 is the spacing; the second call gets the same object and must use it for the label
  // without asking.
  t.keys.Answer("1").Answer("5").Answer("3");
  LabelsMenu(t.console, file.path(), spacing);
  t.keys.Answer("2").Answer("10").Answer("10").Answer("3");
  LabelsMenu(t.console, file.path(), spacing);

  EXPECT_EQ(Escaped(t.printer.bytes()),
            Escaped(TemplateBytes() + EmptyPrinterLines(5) + TemplateBytes() + AnnsLabel() +
                    EmptyPrinterLines(5)));
  EXPECT_EQ(spacing.lines, 5);
}

TEST(LabelsMenuTest, NegativeSpacingPrintsLabelsBackToBack) {
  RecordBuilder second = OneMember().front();
  second.FirstName("Bo");
  std::vector<RecordBuilder> members = OneMember();
  members.push_back(second);
  TempUserFile file(UserFileBytes(members));
  TestConsole t;
  // The -1 is given to the templates and still holds for the label run that follows in the same
  // menu.
  t.keys.Answer("1").Answer("-1").Answer("2").Answer("10").Answer("10").Answer("3");
  LabelSpacing spacing;
  LabelsMenu(t.console, file.path(), spacing);

  // The two labels differ only in their first line. Ann's takes 31 bytes on the printer, 29
  // characters and two more, so substr(31) leaves her street and city lines.
  const std::string bos_label =
      PrinterBytes("Bo             Oakes         ") + AnnsLabel().substr(31);
  EXPECT_EQ(Escaped(t.printer.bytes()),
            Escaped(TemplateBytes() + TemplateBytes() + AnnsLabel() + bos_label));
  EXPECT_EQ(t.printer.runs_ended(), 2);
}

TEST(LabelsMenuTest, EveryRunThatCouldPrintEndsItsPrinterRun) {
  TempUserFile file(UserFileBytes(OneMember()));
  TestConsole t;
  // Templates; labels for a range of nobody; a label run aborted at its first prompt.
  t.keys.Answer("1").Answer("").Answer("2").Answer("40").Answer("50").Answer("2").Answer("0");
  t.keys.Answer("3");
  LabelSpacing spacing;
  LabelsMenu(t.console, file.path(), spacing);
  // The templates end one run and the range of nobody the other, although it prints nothing; the
  // aborted run returns before it begins one.
  EXPECT_EQ(t.printer.runs_ended(), 2);
  EXPECT_EQ(Escaped(t.printer.bytes()),
            Escaped(TemplateBytes() + EmptyPrinterLines(3) + TemplateBytes()));
}

TEST(LabelsMenuTest, KeyPressedDuringTheDelayIsTheFirstKeyOfTheMenuPrompt) {
  TempUserFile file(UserFileBytes(OneMember()));
  struct Case {
    const char* name;
    std::vector<std::string> run_answers;
  };
  // Each list holds the menu choice and the answers its screen asks for, so the next key arrives
  // during the pause.
  const Case cases[] = {{"templates", {"1", ""}}, {"labels", {"2", "10", "10"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole t;
    for (const std::string& answer : c.run_answers) t.keys.Answer(answer);
    // Two seconds into the delay; if the pause swallowed the key, the menu would read only
    // the Enter and run the templates again, and the input would run dry.
    t.keys.Type("3", seconds(2)).Press(KeyCode::kEnter);
    LabelSpacing spacing;
    const auto start = t.clock.Steady();
    LabelsMenu(t.console, file.path(), spacing);
    // The key cuts the eight-second pause short after two seconds and is still there for the menu
    // prompt.
    EXPECT_EQ(t.clock.Steady() - start, seconds(2));
    EXPECT_EQ(t.console.screen().RowText(15), At(21, "Choose 1-3 > 3"));
  }
}

}  // namespace
}  // namespace rollbook
