#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/golden_screen.h"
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

}  // namespace rollbook::test_support
