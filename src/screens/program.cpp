/*
 * Runs the startup check, title screen and main menu in that order, and turns a ProgramEnd
 * exception into the exit status.
 */
#include "screens/program.h"

#include "screen_parts/run_state.h"
#include "screens/main_menu.h"
#include "screens/startup_check.h"

namespace rollbook {

int RunProgram(Console& console, const std::filesystem::path& user_file) {
  try {
    try {
      RunState state;
      StartupCheck(console, user_file);
      TitleScreen(console);
      MainMenu(console, user_file, state);
    } catch (const Failure& failure) {
      // Called inside the outer try, so a ProgramEnd thrown from here is caught below as well.
      console.FatalStop(failure);
    }
  } catch (const ProgramEnd& end) {
    return end.ExitStatus();
  }
  return 0;
}

}  // namespace rollbook
