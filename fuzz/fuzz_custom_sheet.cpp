// Fuzzes the description of a sheet of one's own: any text is either refused with a message
// that names what is wrong, or gives a sheet whose labels lie on the page without overlapping, and
// the same text always gives the same result.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sheets/custom_sheet.h"

namespace rollbook {
namespace {

// Rounding in the sums of the pitches, as the parser forgives it.
constexpr double kTolerance = 0.011;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckSheet(const Sheet& sheet) {
  Check(sheet.across >= 1 && sheet.across <= 100 && sheet.down >= 1 && sheet.down <= 100);
  Check(sheet.label_width > 0 && sheet.label_height > 0);
  const Rectangle page = PageRectangle(sheet);
  for (const int cell : {0, sheet.across - 1, CellCount(sheet) - 1}) {
    const Rectangle box = CellRectangle(sheet, cell);
    Check(box.x >= 0 && box.y >= 0);
    Check(box.x + box.width <= page.width + kTolerance);
    Check(box.y + box.height <= page.height + kTolerance);
  }
  if (sheet.across > 1) Check(sheet.pitch_across + kTolerance >= sheet.label_width);
  if (sheet.down > 1) Check(sheet.pitch_down + kTolerance >= sheet.label_height);
}

}  // namespace
}  // namespace rollbook

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rollbook;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = ParseCustomSheet(text);
  const auto again = ParseCustomSheet(text);
  Check(parsed.index() == again.index());
  if (const auto* refusal = std::get_if<std::string>(&parsed)) {
    Check(refusal->starts_with("custom sheet: "));
    Check(*refusal == std::get<std::string>(again));
    return 0;
  }
  CheckSheet(std::get<Sheet>(parsed));
  return 0;
}
