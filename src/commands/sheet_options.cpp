#include "commands/sheet_options.h"

#include <charconv>

#include "sheets/sheet_table.h"

namespace rollbook {

namespace {

// The forms of the printer setting that hand a job to the spooler as a document of its own.
constexpr std::string_view kSpoolerPrefix = "lp:";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<std::string> ReadStartAt(const std::string& text, SheetRun& run) {
  const int cells = CellCount(run.sheet);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > cells) {
    return "'--start-at' takes a cell from 1 to " + std::to_string(cells) + " of sheet " +
           std::string(run.sheet.name) + ", not " + Quoted(text);
  }
  run.layout.start_at = value;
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
  SheetRun run{std::get<Sheet>(chosen), {}, arguments.pdf, std::nullopt};
  run.layout.outline = arguments.outline;
  if (arguments.pdf && arguments.printer) {
    return std::string("'--pdf' and '--printer' do not go together: the PDF goes to one");
  }
  if (arguments.printer) {
    if (!arguments.printer->starts_with(kSpoolerPrefix)) {
      return "a sheet goes to '--printer lp:QUEUE' (or 'lp:') or to '--pdf FILE', not " +
             Quoted(*arguments.printer);
    }
    run.spooler = arguments.printer;
  } else if (!arguments.pdf) {
    return std::string("a sheet needs '--pdf FILE' or '--printer lp:QUEUE'");
  }
  if (arguments.pdf && arguments.pdf->empty()) return std::string("'--pdf' needs a file name");
  if (arguments.start_at) {
    if (auto refusal = ReadStartAt(*arguments.start_at, run)) return *refusal;
  }
  return run;
}

}  // namespace rollbook
