/*
 * Turns a sheet's measures, kept in the sheet's own unit, into rectangles in points. Points is the
 * one place where units are converted, and the page and the labels each pass their own unit to it.
 */
#include "sheets/sheet.h"

#include <charconv>

namespace rollbook {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kMillimetresPerInch = 25.4;

}  // namespace

std::string_view UnitName(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::kInch:
      return "in";
    case LengthUnit::kMillimetre:
      return "mm";
    case LengthUnit::kPoint:
      return "pt";
  }
  // Reached only by a value outside the enumerators; it is then taken as points, as in Points
  // below.
  return "pt";
}

double Points(double length, LengthUnit unit) {
  switch (unit) {
    case LengthUnit::kInch:
      return length * kPointsPerInch;
    case LengthUnit::kMillimetre:
      return length * kPointsPerInch / kMillimetresPerInch;
    case LengthUnit::kPoint:
      return length;
  }
  return length;
}

int CellCount(const Sheet& sheet) { return sheet.across * sheet.down; }

Rectangle PageRectangle(const Sheet& sheet) {
  return {0, 0, Points(sheet.page.width, sheet.page.unit),
          Points(sheet.page.height, sheet.page.unit)};
}

// Needs `across` above zero. With 3 across, cell 4 is column 1, row 1.
Rectangle CellRectangle(const Sheet& sheet, int cell) {
  const int column = cell % sheet.across;
  const int row = cell / sheet.across;
  return {Points(sheet.left + column * sheet.pitch_across, sheet.unit),
          Points(sheet.top + row * sheet.pitch_down, sheet.unit),
          Points(sheet.label_width, sheet.unit), Points(sheet.label_height, sheet.unit)};
}

std::string Decimal(double value) {
  char text[32];
  // Without a precision, to_chars gives the shortest text that reads back the same. It writes no
  // terminating null, so the end comes from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace rollbook
