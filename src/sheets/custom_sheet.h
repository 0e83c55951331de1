#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "sheets/sheet.h"

namespace rollbook {

// What names a sheet of one's own where a sheet's name is asked for.
inline constexpr std::string_view kCustomSheetPrefix = "custom:";

// A sheet described as KEY=VALUE settings separated by commas, in any order, each at most once:
//   page=letter | page=a4 | page=WxH    the page
//   grid=ACROSSxDOWN                    labels across and down, 1 to 100 each
//   label=WxH                           one label's width and height
//   top=LENGTH, left=LENGTH             where the first label's corner is (default 0)
//   pitch=ACROSSxDOWN                   from one label to the next (default: the label's size)
// page, grid and label are needed. A length is a number and its unit, in, mm or pt
// ("0.1875in"); in a pair the unit after the second number serves the first too ("63.5x38.1mm").
// The labels must fit on the page and must not overlap. The sheet is named "custom", with its
// measures in points. On a refusal: the line that tells what is wrong, naming the setting.
std::variant<Sheet, std::string> ParseCustomSheet(std::string_view description);

}  // namespace rollbook
