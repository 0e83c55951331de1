/*
 * Runs the main menu loop: draw the screen, ask for a choice, run the matching action, draw again.
 * The choices sit in a table of texts and actions, and an action that returns leads back to the
 * menu. Quitting leaves by exception from inside its action. The label spacing belongs to the
 * caller and goes by reference into the labels menu, the same object on each visit.
 */
#include "menus/main_menu.h"

#include <array>
#include <functional>
#include <string_view>

#include "console/whole_lines.h"
#include "labels/labels_menu.h"
#include "menus/information_screens.h"
#include "reports/report_menu.h"
#include "title_block/program_texts.h"
#include "title_block/title_block.h"

namespace rollbook {

namespace {

void DrawMainMenu(Console& console) {
  console.ClearScreen();
  for (int row = 1; row <= 3; ++row) EmptyLine(console);
  LineAt(console, 27, kMakerLine);
  LineAt(console, 27, kCopyrightLine);
  LineAt(console, 31, kAuthorCredit);
  EmptyLine(console);
  LineAt(console, 26, kFullTitle);
  LineAt(console, 39, kVersion);
  EmptyLine(console);
  LineAt(console, 25, "1. Print Report Menu");
  LineAt(console, 25, "2. Print Mailing Labels");
  LineAt(console, 25, "3. Instructions");
  LineAt(console, 25, "4. Want to make a small donation?");
  LineAt(console, 25, "5. Where to get the latest version?");
  LineAt(console, 25, "6. Disclaimers/Credits");
  LineAt(console, 25, "7. Quit");
  EmptyLine(console);
  LineAt(console, 15, "GAP is a registered trademark of GAP Development Co.");
  // This is row 20, so the prompt falls on row 21; a line added above moves it.
  EmptyLine(console);
}

// The farewell, then the normal end of the program.
[[noreturn]] void QuitScreen(Console& console) {
  console.ClearScreen();
  console.Locate(12, 30);
  console.PrintText("Thanks for using Ardolin!");
  console.Pause(3);
  // Throws, which is what leaves the menu loop.
  console.EndProgram();
}

}  // namespace

void MainMenu(Console& console, const std::filesystem::path& user_file, LabelSpacing& spacing) {
  struct Choice {
    std::string_view text;
    std::function<void()> run;
  };
  // The actions capture by reference, which holds because the table does not outlive this call.
  const std::array<Choice, 7> choices{{
      {"1", [&] { ReportMenu(console, user_file); }},
      {"2", [&] { LabelsMenu(console, user_file, spacing); }},
      {"3", [&] { InstructionsScreen(console); }},
      {"4", [&] { DonationScreen(console); }},
      {"5", [&] { WhereToGetScreen(console); }},
      {"6", [&] { DisclaimersScreen(console); }},
      {"7", [&] { QuitScreen(console); }},
  }};
  while (true) {
    DrawMainMenu(console);
    console.TabTo(25);
    const std::string choice = console.PromptText("Choose 1-7 > ");
    for (const Choice& item : choices) {
      // Whole texts are compared, not numbers: "07", "12" and an empty answer match nothing and
      // just bring the menu back, while "  7" quits because the prompt drops leading blanks.
      if (choice == item.text) {
        item.run();
        break;
      }
    }
  }
}

}  // namespace rollbook
