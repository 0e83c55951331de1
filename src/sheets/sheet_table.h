#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "sheets/sheet.h"

namespace rollbook {

// The label sheets known by name, in the order the sheet list shows them.
std::span<const Sheet> SheetTable();

// The names of the table's sheets: "5160, 5161, ...".
std::string SheetNames();

// The table for the operator to read: a heading, then one line per sheet with its page, its
// labels and their measures.
std::string SheetList();

// A sheet that cannot be used, and why: one line without a line end.
struct SheetRefusal {
  std::string message;
};

// The sheet `argument` names: a name of the table, or "custom:" and a sheet's description
// (see ParseCustomSheet).
std::variant<Sheet, SheetRefusal> ChooseSheet(std::string_view argument);

}  // namespace rollbook
