#pragma once

#include <string>
#include <string_view>

namespace rollbook {

// The units a sheet's measures are given in.
enum class LengthUnit { kInch, kMillimetre, kPoint };

// The unit's short name: "in", "mm", "pt".
std::string_view UnitName(LengthUnit unit);

// A length in `unit` as PDF points (1/72 inch).
double Points(double length, LengthUnit unit);

// A page size: the name it is chosen by, the name people know it by, and its measures.
struct PageSize {
  std::string_view key;
  std::string_view name;
  LengthUnit unit = LengthUnit::kPoint;
  double width = 0;
  double height = 0;
};

inline constexpr PageSize kUsLetter{"letter", "US Letter", LengthUnit::kInch, 8.5, 11};
inline constexpr PageSize kA4{"a4", "A4", LengthUnit::kMillimetre, 210, 297};

// A rectangle on the page in points, measured from the page's top left corner.
struct Rectangle {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// A sheet of adhesive labels: its page and where on it each label lies. The labels form a grid
// of `across` columns and `down` rows; the first one's top left corner is `left` from the
// page's left edge and `top` from its top edge, and each next one is a pitch further on (the
// label's size and the gap after it). The label measures are in `unit`.
struct Sheet {
  std::string_view name;
  PageSize page;
  LengthUnit unit = LengthUnit::kPoint;
  int across = 0;
  int down = 0;
  double label_width = 0;
  double label_height = 0;
  double top = 0;
  double left = 0;
  double pitch_across = 0;
  double pitch_down = 0;
};

// The labels on one page.
int CellCount(const Sheet& sheet);

// The page's size in points.
Rectangle PageRectangle(const Sheet& sheet);

// Cell `cell` (0 is the top left one; the cells run row by row) in points.
Rectangle CellRectangle(const Sheet& sheet, int cell);

// A measure as a person writes it: the shortest decimal that reads back as the same number
// ("2.625", "0.1875", "66.04", "1").
std::string Decimal(double value);

}  // namespace rollbook
