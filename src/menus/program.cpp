/*
 * Runs check, title and menu in order and turns the exceptions that end them into an exit status.
 */
#include "menus/program.h"

#include "labels/label_spacing.h"
#include "menus/main_menu.h"
#include "menus/startup_check.h"

namespace rollbook {

int RunProgram(Console& console, const std::filesystem::path& user_file) {
  try {
    // Nested because FatalStop leaves by throwing ProgramEnd, which a catch beside its own handler
    // would not see.
    try {
      LabelSpacing spacing;
      StartupCheck(console, user_file);
      TitleScreen(console);
      MainMenu(console, user_file, spacing);
    } catch (const Failure& failure) {
      console.FatalStop(failure);
    }
  } catch (const ProgramEnd& end) {
    return end.ExitStatus();
  }
  return 0;
}

}  // namespace rollbook
