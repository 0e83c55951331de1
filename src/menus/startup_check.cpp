/*
 * Opens the user file, decides by its length whether the program may go on, and draws the title
 * screen. A file of no bytes ends the program after its message; otherwise the record count is
 * shown and control returns. Both outcomes, like the title, stay up for a pause.
 */
#include "menus/startup_check.h"

#include "console/whole_lines.h"
#include "title_block/program_texts.h"
#include "title_block/title_block.h"
#include "userfile/user_file_reader.h"

namespace rollbook {

void StartupCheck(Console& console, const std::filesystem::path& user_file) {
  UserFileReader reader(user_file);
  // Creates the file if it is missing, so a missing file and an empty one both reach the length
  // check with 0 bytes.
  reader.Open();
  const auto record_count = reader.RecordCount();
  console.ClearScreen();
  if (reader.Length() < 1) {
    console.Locate(12, 27);
    console.PrintText("'USERS.DAT' file is missing....");
    console.Locate(14, 27);
    console.PrintText("Please place that file here....");
    console.Pause(5);
    // Closed here because EndProgram throws, and the Close at the end is then not reached.
    reader.Close();
    console.ClearScreen();
    console.EndProgram();
  }
  console.Locate(12, 27);
  console.PrintText("Valid 'USERS.DAT' file found...");
  console.Locate(14, 28);
  // Keeps the line open so that the count follows on row 14.
  console.PrintText("Records Available : ", Ending::kKeepLine);
  console.PrintNumber(record_count);
  console.Pause(5);
  reader.Close();
}

void TitleScreen(Console& console) {
  console.ClearScreen();
  for (int row = 1; row <= 4; ++row) EmptyLine(console);
  LineAt(console, 27, kMakerLine);
  LineAt(console, 27, kCopyrightLine);
  EmptyLine(console);
  LineAt(console, 27, kFullTitle);
  LineAt(console, 39, kVersion);
  EmptyLine(console);
  LineAt(console, 18, "A GAP(R) BBS SysOp's User Data Report Generator");
  EmptyLine(console);
  EmptyLine(console);
  LineAt(console, 27, "The Replacement For DELVOREX");
  console.Pause(5);
}

}  // namespace rollbook
