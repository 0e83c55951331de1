#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rollbook::test_support {

// Readers that are not the program's, for the tables it writes: Python's csv module (strict),
// its json module line by line, openpyxl, and its sqlite3 module, each run by Debian's python3
// (the interpreter that the package python3-openpyxl serves).
enum class TableReader { kCsv, kJsonLines, kWorkbook, kDatabase };

// Why `reader` cannot run on this machine (the Debian package to install); nullopt when it can.
std::optional<std::string> MissingReader(TableReader reader);

// What `reader` read from `file`, one line a row: each cell as "s" and the hex digits of its
// UTF-8 bytes for a text, "n" and the decimal digits for a number, "-" for no cell, the cells
// parted by blanks. JSON Lines begin with a row of the first object's keys (every object must
// have the same, in the same order). A workbook begins with lines about its one sheet: "sheet
// NAME", "freeze CELL", "filter RANGE", "bold" and the columns whose first cell is bold,
// "widths" and each column's width in whole characters, "page", its orientation, "fit" and the
// pages wide and tall it is fitted to ("-" when it is not), "repeat" and the rows printed on
// every page, "header" and "footer" and the texts in their middle; its rows run to the end of
// the filter. A database begins with "table NAME" (it must hold one table) and "columns" and
// each column's name, declared type and "KEY" for the primary key, parted by "; "; its rows
// follow in the order they were inserted, each value as SQLite stored it.
// A reader that fails adds a test failure and gives nullopt.
std::optional<std::string> ReadTable(TableReader reader, const std::filesystem::path& file);
// The same for several files at once, in their order: one run of the reader for them all.
std::optional<std::vector<std::string>> ReadTables(TableReader reader,
                                                   const std::vector<std::filesystem::path>& files);

// One expected cell in the form of ReadTable.
struct ReadCell {
  std::optional<std::string> text;
  std::optional<std::int64_t> number;
};
inline ReadCell Text(std::string_view text) { return {std::string(text), std::nullopt}; }
inline ReadCell Number(std::int64_t number) { return {std::nullopt, number}; }
inline ReadCell NoCell() { return {}; }

// The line of ReadTable for these cells.
std::string ReadRow(const std::vector<ReadCell>& cells);

// The rows that `reader` reads from a table of these column names and rows (after the lines
// about a workbook's sheet): CSV has only texts, numbers among them; a workbook has no cell
// for an empty text.
std::string ReadRows(TableReader reader, const std::vector<std::string>& names,
                     const std::vector<std::vector<ReadCell>>& rows);

}  // namespace rollbook::test_support
