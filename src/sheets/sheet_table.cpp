/*
 * Holds the built-in sheets and answers for them: it lists them for reading and resolves the name
 * an operator gives. The list, the names in a refusal and the lookup all read the same array, so a
 * sheet added there appears in all three. A custom description is passed on to ParseCustomSheet
 * instead.
 */
#include "sheets/sheet_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "sheets/custom_sheet.h"

namespace rollbook {

namespace {

using enum LengthUnit;

// The makers' published templates. The US sheets measure in inches, the A4 ones in millimetres.
constexpr Sheet kSheets[] = {
    {"5160", kUsLetter, kInch, 3, 10, 2.625, 1, 0.5, 0.1875, 2.75, 1},
    {"5161", kUsLetter, kInch, 2, 10, 4, 1, 0.5, 0.15625, 4.1875, 1},
    {"5163", kUsLetter, kInch, 2, 5, 4, 2, 0.5, 0.15625, 4.1875, 2},
    {"L7160", kA4, kMillimetre, 3, 7, 63.5, 38.1, 15.15, 7.25, 66.04, 38.1},
    {"L7163", kA4, kMillimetre, 2, 7, 99.1, 38.1, 15.15, 4.65, 101.6, 38.1},
};

// Two measures in one unit: "2.625 x 1 in" or "0.5, 0.1875 in".
std::string TwoMeasures(double first, double second, std::string_view between, LengthUnit unit) {
  return Decimal(first) + std::string(between) + Decimal(second) + " " +
         std::string(UnitName(unit));
}

using ListLine = std::array<std::string, 6>;

// The order of the fields must match the heading row in SheetList; the top margin comes before the
// left one.
ListLine ListRow(const Sheet& sheet) {
  return {std::string(sheet.name),
          std::string(sheet.page.name),
          std::to_string(sheet.across) + " x " + std::to_string(sheet.down) + " = " +
              std::to_string(CellCount(sheet)),
          TwoMeasures(sheet.label_width, sheet.label_height, " x ", sheet.unit),
          TwoMeasures(sheet.top, sheet.left, ", ", sheet.unit),
          TwoMeasures(sheet.pitch_across, sheet.pitch_down, ", ", sheet.unit)};
}

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run.
std::span<const Sheet> SheetTable() { return kSheets; }

std::string SheetNames() {
  std::string names;
  for (const Sheet& sheet : kSheets) {
    if (!names.empty()) names += ", ";
    names += sheet.name;
  }
  return names;
}

std::string SheetList() {
  std::vector<ListLine> rows{
      {"Sheet", "Page", "Labels", "Label size", "Top, left margin", "Pitch across, down"}};
  for (const Sheet& sheet : kSheets) rows.push_back(ListRow(sheet));
  // The braces set every width to zero, which the maximum below starts from.
  std::array<std::size_t, std::tuple_size_v<ListLine>> widths{};
  // Widths need a pass of their own, since the first line can be padded only once the longest
  // entry of each column is known. The heading is among the rows and counts too.
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  std::string list;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      // Pads to the column's width plus a gap of two: "5160" under "Sheet" gets 5 + 2 - 4 = 3
      // spaces. The last column gets none, so no line ends in blanks.
      if (column + 1 < row.size()) line.append(widths[column] + 2 - row[column].size(), ' ');
    }
    list += line + "\n";
  }
  return list;
}

std::variant<Sheet, SheetRefusal> ChooseSheet(std::string_view argument) {
  // The colon is part of the prefix, so a bare "custom" goes on to the table lookup and is refused
  // there.
  if (argument.starts_with(kCustomSheetPrefix)) {
    auto custom = ParseCustomSheet(argument.substr(kCustomSheetPrefix.size()));
    if (auto* refusal = std::get_if<std::string>(&custom)) return SheetRefusal{*refusal};
    return std::get<Sheet>(custom);
  }
  // Compares the whole name, with case and blanks counting: "l7160" and "5160 " are not found.
  const auto known = std::ranges::find(kSheets, argument, &Sheet::name);
  if (known != std::end(kSheets)) return *known;
  return SheetRefusal{"unknown sheet '" + std::string(argument) + "' (the sheets: " + SheetNames() +
                      ", or custom:...)"};
}

}  // namespace rollbook
