#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "console/clock.h"
#include "event_loop/event_loop.h"
#include "printer_channel/printer_channel.h"
#include "sheets/sheet_drawing.h"
#include "tabular/table.h"

namespace rollbook {

// What makes the outputs that need libraries of their own, a workbook and a sheet's PDF, given
// by the program's main: the commands library links none of those libraries.
struct OutputMakers {
  const WorkbookMaker& workbook;
  const SheetMaker& sheets;
};

// How a command ended: its exit status, and the lines for standard error (a notice about the
// user file, such as a partial record at its end, and for a failure its line).
struct CommandEnd {
  int status = 0;
  std::string standard_error;
};

// Runs the command of `run` on the user file at `user_file`, which must exist: prints through
// `printer` exactly what the menus print for the same answers, or writes the members as a table
// in the form asked for: a workbook file (made by `makers`), or CSV or JSON Lines handed to `write`
// piece by piece
// (`write` may throw Failure or ProgramEnd, which end the command as the printer's do). Nothing
// is shown, no key is read and nothing waits. A failure of the printer, the user file or the
// workbook ends it with status 1 and one line naming what failed and why; what was printed
// before stays printed, and no workbook is left. A sheet's PDF, drawn by `makers`, is one run
// of printing through `printer`; the list of the sheets goes to `write` without the user file. With
// a `loop`, a signal that ends the program ends the pass within a block of records, whether or not
// it prints, with the signal's exit status. With a `progress_terminal` (standard error when it
// is a terminal), a run longer than half a second shows how far its passes are (ProgressLine),
// unless the command line says --quiet; the sink must not throw.
CommandEnd RunCommand(const CommandRun& run, const std::filesystem::path& user_file,
                      PrinterOpener& printer, const OutputMakers& makers, const Clock& clock,
                      const std::function<void(std::string_view)>& write, EventLoop* loop = nullptr,
                      const ByteSink* progress_terminal = nullptr);

}  // namespace rollbook
