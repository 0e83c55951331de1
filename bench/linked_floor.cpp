// The floor of the program's start: a C++ program that links the libraries the program links
// (ncursesw, libxlsxwriter with zlib, cairo and fontconfig, libsqlite3) and does what `rollbook
// --version` does, one line to standard output. The loader maps and relocates all of them before
// main, as it does for the program.
#include <cairo-pdf.h>
#include <curses.h>
#include <fontconfig/fontconfig.h>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace {

// One entry of each library, so that the link keeps each of them.
const void* const kEntries[] = {reinterpret_cast<const void*>(&newterm),
                                reinterpret_cast<const void*>(&workbook_new),
                                reinterpret_cast<const void*>(&cairo_pdf_surface_create),
                                reinterpret_cast<const void*>(&FcInit),
                                reinterpret_cast<const void*>(&zlibVersion),
                                reinterpret_cast<const void*>(&sqlite3_open_v2)};

}  // namespace

int main(int argc, char**) {
  const std::string line = "linked floor 1.0\n";
  // Never true: keeps every entry, and so every library, in the link.
  if (argc > 99) {
    for (const void* entry : kEntries) std::printf("%p\n", entry);
  }
  return std::fputs(line.c_str(), stdout) < 0 ? 1 : 0;
}
