/*
 * Checks the four information screens in two ways: called directly and compared with full golden
 * pictures, and reached through the main menu. A table pairs each screen function with its
 * picture, its prompt row and its menu digit, and two tests loop over it. Each pass builds a fresh
 * console, so that no keys or screen rows carry over. Two more tests look at single rows of the
 * download and donation screens.
 */
#include "menus/information_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "menus/main_menu.h"
#include "test_support/fake_console.h"
#include "test_support/golden_screen.h"
#include "title_block/program_texts.h"

namespace rollbook {
namespace {

using test_support::At;
using test_support::SameScreen;
using test_support::TestConsole;

// Each screen as the operator sees it while the key wait runs: one row per line of the
// literal, row 1 being the (empty) rest of the line that opens it. The instructions screen,
// which the end-to-end tests check too, is in the golden-screen helper.
constexpr std::string_view kDonationScreenGolden = R"(


I decided to re-write the ShareWare version of my DELVOREX and release it as
FREEware with the  hopes that  someone  might feel an  urge to send  along a
small donation every once in awhile.

GAP SysOps have been  supporting  my Ardolin Door programs, and I thought it
was time to give something back to all those fine people.

If you care to contribute to the cause (and my well being), send along a few
bucks or just a  hello!  Either way,  I  hope you get the same amount of use
that I do from this program.


Marten R. Ellery
Ardolin Software Development
1427 Quarry Hollow Road
Fernwick Bay, ME  04999


                          < hit any key to continue >



)";

// Rows 12 and 13 are the two empty entries that end the text; rows 14 and 15 belong to the key
// wait, which puts its prompt on row 16.
constexpr std::string_view kWhereToGetScreenGolden = R"(


     You may D/L the latest version of RollbookManager or any other Ardolin
     Door or utility program from the following BBS Systems.


         Ardolin Software Development              Copper Kettle BBS
         The Lantern Post BBS                      Harlow Junction, WI
         Millbrook Falls, OR                       (555) 555-0172
         (555) 555-0134                            (555) 555-0189




                          < hit any key to continue >









)";

// A raw literal, so the backslash in the directory name stands single here but doubled in the
// array that is printed.
constexpr std::string_view kDisclaimersScreenGolden = R"(


     GAP is a registered trademark of GAP Development Company and is in no
     way affiliated with this program.   The tradename GAP is simply given
     as reference to distinguish this program as being GAP specific in use
     and nothing more.

     Ardolin Software Development disclaims any responsibility for the mis
     use of this software,  as you are instructed to  use a USERS.DAT copy
     and not the original file.  This program  does NOT write to  the file
     and therefore  cannot contribute to  file corruption.  DO NOT install
     this program in your GAP\MAIN directory for use.  Instead, create its
     own directory and place the COPY of the USERS.DAT file there.

     A little common sense goes a long way! <g>


                          < hit any key to continue >






)";

// The golden text is a view without a copy, so what it points at must outlive the table. Prompt
// rows count from 1.
struct Case {
  const char* name;
  void (*show)(Console&);
  std::string_view golden;
  int prompt_row;
  const char* menu_choice;
};

// The prompt row is the number of text lines plus 6: three empty rows above the text, two below
// it, then the prompt itself. For the donation text, 16 + 6 = 22.
const Case kCases[] = {
    {"instructions", InstructionsScreen, test_support::InstructionsGolden(), 19, "3"},
    {"donation", DonationScreen, kDonationScreenGolden, 22, "4"},
    {"where to get", WhereToGetScreen, kWhereToGetScreenGolden, 16, "5"},
    {"disclaimers", DisclaimersScreen, kDisclaimersScreenGolden, 19, "6"},
};

TEST(InformationScreensTest, EachScreenShowsItsLinesAndTheKeyPrompt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestConsole t;
    // One key is enough for the wait; the last check of the loop proves that it was taken.
    t.keys.Type("x");
    c.show(t.console);
    EXPECT_TRUE(SameScreen(c.golden, t.console.screen().Render()));
    // The search counts from 0, so 26 is column 27. A row without the prompt gives npos and fails
    // as well.
    EXPECT_EQ(t.console.screen().RowText(c.prompt_row).find("< hit any key to continue >"), 26u);
    // The prompt ends its line, which leaves the cursor one row below it.
    EXPECT_EQ(t.console.screen().row(), c.prompt_row + 1);
    EXPECT_EQ(t.keys.left(), 0u);
  }
}

TEST(InformationScreensTest, DownloadSystemsStandInTwoColumns) {
  TestConsole t;
  t.keys.Type("x");
  WhereToGetScreen(t.console);
  // Text entry 4 lands on row 4 + 4 = 8 and entry 7 on row 11.
  for (int row = 8; row <= 11; ++row) {
    SCOPED_TRACE(row);
    const std::string text = t.console.screen().RowText(row);
    EXPECT_EQ(text.find_first_not_of(' '), 9u);
    // Offsets 49 and 50 are the gap just before the right column, which starts at offset 51.
    EXPECT_EQ(text.substr(49, 2), "  ");
    EXPECT_NE(text[51], ' ');
  }
  EXPECT_EQ(t.console.screen().RowText(8).substr(9, 28), "Ardolin Software Development");
}

TEST(InformationScreensTest, DonationScreenIsSignedByTheCreditedAuthor) {
  TestConsole t;
  t.keys.Type("x");
  DonationScreen(t.console);
  // The menu's credit must be the name on this screen behind "by ", so changing only one of the
  // two texts fails here.
  EXPECT_EQ("by " + t.console.screen().RowText(16), kAuthorCredit);
}

TEST(InformationScreensTest, KeyThatEndsTheWaitDoesNotReachTheMainMenu) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestConsole t;
    // Had the 7 reached the menu behind the x, the menu would read "x7" and redraw, and the
    // input would run dry instead of the program quitting.
    t.keys.Answer(c.menu_choice).Type("x").Answer("7");
    LabelSpacing spacing;
    try {
      // MainMenu does not return, so an exception is the only way on to the check below. The path
      // goes unused because choices 3 to 7 do not take it.
      MainMenu(t.console, "unused", spacing);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason(), EndReason::kNormal);
    }
    EXPECT_EQ(t.console.screen().RowText(12), At(30, "Thanks for using Ardolin!"));
  }
}

}  // namespace
}  // namespace rollbook
