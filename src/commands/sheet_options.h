#pragma once

#include <optional>
#include <string>
#include <variant>

#include "sheets/sheet.h"
#include "sheets/sheet_drawing.h"

namespace rollbook {

// The options of a run on a label sheet as typed: --sheet NAME, --pdf FILE or --printer
// lp:QUEUE, --start-at N, --outline.
struct SheetArguments {
  std::optional<std::string> sheet;
  std::optional<std::string> pdf;
  std::optional<std::string> printer;
  std::optional<std::string> start_at;
  bool outline = false;
};

// A run on a label sheet: the sheet and how its cells are used.
struct SheetRun {
  Sheet sheet;
  SheetLayout layout;
};

// The sheet run of `arguments`, or the line that tells what is wrong with them. --sheet is
// needed, and one of --pdf and --printer, which takes the spooler's text queues alone
// (lp:QUEUE, lp:). --start-at and --outline are for labels only (`labels` false refuses them).
std::variant<SheetRun, std::string> ReadSheetRun(const SheetArguments& arguments, bool labels);

}  // namespace rollbook
