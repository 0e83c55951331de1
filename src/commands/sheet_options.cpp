/*
 * Turns the typed options of a label sheet run into a sheet and its layout, or into one message
 * that refuses them. The checks run in a fixed order and the first failure is returned: sheet
 * given, label-only options, sheet name, destination, start cell.
 */
#include "commands/sheet_options.h"

#include <charconv>

#include "commands/command_options.h"
#include "printer/printer_setting.h"
#include "sheets/sheet_table.h"

namespace rollbook {

namespace {

// A returned string is the refusal and leaves `run` as it was; nullopt means the number is stored
// in the layout.
std::optional<std::string> ReadStartAt(const std::string& text, SheetRun& run) {
  const int cells = CellCount(run.sheet);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The test of `end` refuses trailing characters: "3x" fails although from_chars reads the 3.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > cells) {
    return "'--start-at' takes a cell from 1 to " + std::to_string(cells) + " of sheet " +
           std::string(run.sheet.name) + ", not " + Quoted(text);
  }
  run.layout.start_at = value;
  return std::nullopt;
}

// The destination of the PDF: a file, or a queue that takes a document.
std::optional<std::string> CheckDestination(const SheetArguments& arguments) {
  // A given printer decides alone; `pdf` is looked at only without one.
  if (arguments.printer) {
    if (ReadPrinterSetting(*arguments.printer).kind != PrinterSetting::Kind::kTextQueue) {
      return "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not " +
             Quoted(*arguments.printer);
    }
    return std::nullopt;
  }
  if (!arguments.pdf) return std::string("a sheet needs '--pdf FILE' or '--printer lp:QUEUE'");
  if (arguments.pdf->empty()) return std::string("'--pdf' needs a file name");
  return std::nullopt;
}

}  // namespace

std::variant<SheetRun, std::string> ReadSheetRun(const SheetArguments& arguments, bool labels) {
  if (!arguments.sheet) return std::string("'--sheet NAME' is needed with '--pdf FILE'");
  if (!labels && (arguments.start_at || arguments.outline)) {
    return std::string("the alignment page takes neither '--start-at' nor '--outline'");
  }
  auto chosen = ChooseSheet(*arguments.sheet);
  if (auto* refusal = std::get_if<SheetRefusal>(&chosen)) return refusal->message;
  SheetRun run{std::get<Sheet>(chosen), {}};
  run.layout.outline = arguments.outline;
  if (auto refusal = CheckDestination(arguments)) return *refusal;
  // Checked last, since the upper bound is the cell count of the chosen sheet.
  if (arguments.start_at) {
    if (auto refusal = ReadStartAt(*arguments.start_at, run)) return *refusal;
  }
  return run;
}

}  // namespace rollbook
