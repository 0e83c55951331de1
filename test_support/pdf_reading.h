#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rollbook::test_support {

// A PDF read back by poppler's tools (poppler-utils), a reader that is not its writer.

// What a program wrote on its standard output, or nullopt when it could not run or did not
// end with status 0.
std::optional<std::string> ProgramOutput(const std::vector<std::string>& arguments);

// One word of a page as `pdftotext -bbox` finds it, its box in points from the page's top left.
struct PdfWord {
  std::string text;
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;
  double y_max = 0;
};

struct PdfPage {
  double width = 0;
  double height = 0;
  std::vector<PdfWord> words;
};

// Every page of the PDF with its words; empty when pdftotext cannot read it.
std::vector<PdfPage> PdfWords(const std::filesystem::path& pdf);

// The lines of `pdffonts`' table (after its heading): one per font the PDF uses.
std::vector<std::string> PdfFonts(const std::filesystem::path& pdf);

// Page `page` (from 1) rendered in grey at `dots_per_inch` by pdftoppm: 0 is black, 255 white.
struct GreyPage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
std::optional<GreyPage> RenderPage(const std::filesystem::path& pdf, int page, int dots_per_inch);

// True when poppler's tools are installed.
bool HavePopplerTools();

}  // namespace rollbook::test_support
