/*
 * Shows the labels menu and runs the chosen action, again and again until the answer is 3. Both
 * actions get the caller's spacing by reference, so a spacing answered for the templates also
 * holds for the next label run.
 */
#include "labels/labels_menu.h"

#include <string>

#include "console/whole_lines.h"
#include "labels/label_run.h"
#include "labels/label_templates.h"
#include "title_block/title_block.h"

namespace rollbook {

namespace {

void DrawLabelsMenu(Console& console) {
  ScreenHeader(console);
  EmptyLine(console);
  EmptyLine(console);
  LineAt(console, 21, "1. Print (2) Label Templates for Alignment");
  LineAt(console, 21, "2. Security Level Options and Label Printing");
  LineAt(console, 21, "3. Return to Main Menu");
  EmptyLine(console);
  EmptyLine(console);
}

}  // namespace

void LabelsMenu(Console& console, const std::filesystem::path& user_file, LabelSpacing& spacing) {
  while (true) {
    // Drawn anew each time round, as the action just run has put its own text on the screen.
    DrawLabelsMenu(console);
    console.TabTo(21);
    const std::string choice = console.PromptText("Choose 1-3 > ");
    if (choice == "3") return;
    // Every answer but the two others prints the templates, the empty answer included.
    if (choice == "2") {
      SecurityLabels(console, user_file, spacing);
    } else {
      LabelTemplates(console, spacing);
    }
  }
}

}  // namespace rollbook
