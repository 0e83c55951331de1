#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen_parts/screen_header.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook::test_support {

// A printer line as the printer receives it.
inline std::string PrinterBytes(std::string_view line) { return std::string(line) + "\r\n"; }

// Empty printer lines.
inline std::string EmptyPrinterLines(int count) {
  std::string bytes;
  for (int line = 0; line < count; ++line) bytes += "\r\n";
  return bytes;
}

// The three lines of the alignment template as printed.
inline std::string TemplateBytes() {
  return PrinterBytes("xxxxxxxxxxxxxx xxxxxxxxxxxxxx") +
         PrinterBytes("xxxxxxxxxxxxxxxxxxxxxxxxxx") + PrinterBytes("xxxxxxxxxxxxxx xxxxxxxx xxxxx");
}

// A screen row holding `text` from `column` on.
inline std::string RowAt(int column, std::string_view text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text);
}

struct ScreenRow {
  int row;
  std::string text;
};

// The golden form of a screen (as Screen::Render gives it) holding these rows, the others empty.
inline std::string ScreenOf(const std::vector<ScreenRow>& rows) {
  std::array<std::string, 25> lines;
  for (const ScreenRow& row : rows) lines.at(static_cast<std::size_t>(row.row - 1)) = row.text;
  std::string screen;
  for (const std::string& line : lines) screen += line + "\n";
  return screen;
}

// The rows of the header block that opens the labels screens, followed by `rows`.
inline std::vector<ScreenRow> UnderHeader(std::vector<ScreenRow> rows) {
  std::vector<ScreenRow> all{{2, RowAt(27, kMakerLine)},
                             {3, RowAt(27, kCopyrightLine)},
                             {5, RowAt(34, kShortTitle)},
                             {6, RowAt(39, kVersion)}};
  all.insert(all.end(), rows.begin(), rows.end());
  return all;
}

}  // namespace rollbook::test_support
