/*
 * Reads tables back with Python and turns them into plain text lines that a test can compare with
 * expected ones. ReadTables joins three script pieces, namely the cell printer, one `read(path)`
 * for the chosen format and the loop over the files, then runs the script once and splits its
 * output into one string per file. ReadRow and ReadRows build the expected text in C++ without
 * Python. The cell form therefore exists twice, in the script's `cell` and in ReadRow, and both
 * must change together.
 */
#include "test_support/table_readers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace rollbook::test_support {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";

// Shared by the three readers: the line of one row of Python values.
constexpr std::string_view kDump = R"(import sys
def cell(value):
    if value is None:
        return '-'
    if isinstance(value, str):
        return 's' + value.encode('utf-8').hex()
    if isinstance(value, int) and not isinstance(value, bool):
        return 'n' + str(value)
    if isinstance(value, float) and value.is_integer():
        return 'n' + str(int(value))
    return 'x' + repr(value)
def row(values):
    print(' '.join(cell(v) for v in values))
)";

// `newline=''` leaves line breaks inside quoted fields to the csv module, and `strict=True` makes
// malformed input raise, which ends the script with a status other than 0. Every value arrives as
// a string, so a CSV row never holds an "n" or "-" cell.
constexpr std::string_view kCsv = R"(import csv
def read(path):
    with open(path, newline='', encoding='utf-8') as f:
        for values in csv.reader(f, strict=True):
            row(values)
)";

// Cutting the final newline before the split avoids an empty last line that json could not parse.
// An empty file fails the first assertion.
constexpr std::string_view kJsonLines = R"(import json
def read(path):
    data = open(path, 'rb').read()
    assert data.endswith(b'\n'), 'the last line is not ended'
    assert b'\r' not in data, 'a line ends with CR'
    keys = None
    for line in data[:-1].split(b'\n'):
        item = json.loads(line.decode('utf-8'))
        assert isinstance(item, dict), 'a line is not an object'
        if keys is None:
            keys = list(item)
            row(keys)
        assert list(item) == keys, 'keys differ: %r' % list(item)
        row(item.values())
)";

// With a filter of A1:C5 and a `max_row` of 4, `last` becomes 5, so a fifth row without cells is
// still printed, as "- - -".
constexpr std::string_view kWorkbook = R"(import openpyxl
from openpyxl.utils.cell import range_boundaries
def read(path):
    book = openpyxl.load_workbook(path)
    assert len(book.worksheets) == 1, 'sheets: %r' % book.sheetnames
    sheet = book.worksheets[0]
    print('sheet', sheet.title)
    print('freeze', sheet.freeze_panes)
    print('filter', sheet.auto_filter.ref)
    print('bold', ' '.join(c.column_letter for c in sheet[1] if c.font.b))
    widths = []
    for c in sheet[1]:
        widths.append(str(int(sheet.column_dimensions[c.column_letter].width)))
    print('widths', ' '.join(widths))
    setup = sheet.page_setup
    properties = sheet.sheet_properties.pageSetUpPr
    fit = properties is not None and properties.fitToPage
    # A page count left out of the file is 1; "&&" in a header stands for "&".
    pages = lambda count: ('1' if count is None else count) if fit else '-'
    print('page', setup.orientation, 'fit', pages(setup.fitToWidth), pages(setup.fitToHeight),
          'repeat', sheet.print_title_rows)
    for name, part in (('header', sheet.oddHeader), ('footer', sheet.oddFooter)):
        print(name, (part.center.text or '').replace('&&', '&'))
    # A row without a cell is still a row of the table where the filter covers it.
    last = max(sheet.max_row, range_boundaries(sheet.auto_filter.ref)[3])
    for cells in sheet.iter_rows(max_row=last):
        for c in cells:
            assert c.data_type in ('s', 'n'), '%s is of type %s' % (c.coordinate, c.data_type)
            if c.data_type == 's':
                assert c.value is None or isinstance(c.value, str), c.coordinate
        row(c.value for c in cells)
)";

// `mode=ro` makes a missing file an error instead of creating an empty database. The table count
// includes SQLite's own tables, so an AUTOINCREMENT column, which brings in `sqlite_sequence`,
// would fail it.
constexpr std::string_view kDatabase = R"(import sqlite3
def read(path):
    db = sqlite3.connect('file:' + path + '?mode=ro', uri=True)
    tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
    assert len(tables) == 1, 'tables: %r' % tables
    name = '"' + tables[0].replace('"', '""') + '"'
    print('table', tables[0])
    columns = db.execute('PRAGMA table_info(' + name + ')').fetchall()
    print('columns', '; '.join(c[1] + ' ' + c[2] + (' KEY' if c[5] else '') for c in columns))
    cursor = db.execute('SELECT * FROM ' + name + ' ORDER BY rowid')
    row(d[0] for d in cursor.description)
    for values in cursor:
        row(values)
    db.close()
)";

// Reads each file named on the command line, each table ended by a line "end".
constexpr std::string_view kEachFile = R"(for path in sys.argv[1:]:
    read(path)
    print('end')
)";

std::string_view ScriptOf(TableReader reader) {
  switch (reader) {
    case TableReader::kCsv:
      return kCsv;
    case TableReader::kJsonLines:
      return kJsonLines;
    case TableReader::kWorkbook:
      return kWorkbook;
    case TableReader::kDatabase:
      return kDatabase;
  }
  return kCsv;
}

// Single quotes keep everything literal for the shell except a single quote itself, which closes
// the quoting, is escaped, and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The output of a shell command and whether it ended with 0.
std::pair<bool, std::string> Run(const std::string& command) {
  // Standard error is merged in so that a Python traceback reaches the failure message in
  // ReadTables.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {false, "popen failed"};
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  return {::pclose(pipe) == 0, out};
}

}  // namespace

std::optional<std::string> MissingReader(TableReader reader) {
  if (!fs::exists(kPython)) return "no /usr/bin/python3 (the Debian package python3)";
  // Only openpyxl is checked, since csv, json and sqlite3 belong to Python's standard library.
  if (reader == TableReader::kWorkbook &&
      !Run(std::string(kPython) + " -c 'import openpyxl'").first) {
    return "no openpyxl for /usr/bin/python3 (the Debian package python3-openpyxl)";
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> ReadTables(TableReader reader,
                                                   const std::vector<fs::path>& files) {
  if (files.empty()) return std::vector<std::string>{};
  // The first file's folder must be writable; a file of this name there is overwritten and later
  // removed.
  const fs::path script = files.front().parent_path() / "read-tables.py";
  {
    // The inner block closes the stream, so the whole script is on disk before Python starts.
    std::ofstream out(script);
    out << kDump << ScriptOf(reader) << kEachFile;
  }
  std::string command = std::string(kPython) + " " + Quoted(script);
  for (const fs::path& file : files) command += " " + Quoted(file);
  const auto [ok, out] = Run(command);
  // Removed before the result is looked at, so a failed run leaves no script behind either.
  fs::remove(script);
  if (!ok) {
    ADD_FAILURE() << "the reader failed on " << files.size() << " files from " << files.front()
                  << ":\n"
                  << out;
    return std::nullopt;
  }
  // Each "end" closes the current table and opens the next, so two files leave three entries, the
  // last one empty and popped below. No row can be mistaken for "end", because its cells start
  // with s, n, x or -.
  std::vector<std::string> tables(1);
  std::size_t at = 0;
  for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string_view line(out.data() + at, end - at);
    if (line == "end") {
      tables.emplace_back();
    } else {
      tables.back() += std::string(line) + "\n";
    }
  }
  tables.pop_back();
  return tables;
}

std::optional<std::string> ReadTable(TableReader reader, const fs::path& file) {
  auto tables = ReadTables(reader, {file});
  if (!tables) return std::nullopt;
  return tables->front();
}

// Text("Ab"), Number(-1) and NoCell() give "s4162 n-1 -". An empty text gives a bare "s", which
// keeps it apart from no cell.
std::string ReadRow(const std::vector<ReadCell>& cells) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  for (const ReadCell& cell : cells) {
    if (!line.empty()) line += ' ';
    if (cell.text) {
      line += 's';
      for (const char c : *cell.text) {
        // Without the cast, a byte such as C3 could be negative as a char and index before the
        // start of `kHex`.
        line += kHex[static_cast<unsigned char>(c) >> 4];
        line += kHex[static_cast<unsigned char>(c) & 0xF];
      }
    } else if (cell.number) {
      line += 'n' + std::to_string(*cell.number);
    } else {
      line += '-';
    }
  }
  return line + "\n";
}

std::string ReadRows(TableReader reader, const std::vector<std::string>& names,
                     const std::vector<std::vector<ReadCell>>& rows) {
  std::vector<ReadCell> header;
  for (const std::string& name : names) header.push_back(Text(name));
  std::string lines = ReadRow(header);
  // Copied, because the cells are adapted to the reader below while the caller's rows stay as they
  // are.
  for (std::vector<ReadCell> cells : rows) {
    for (ReadCell& cell : cells) {
      // For CSV the number 42 is expected as "s3432", not "n42".
      if (reader == TableReader::kCsv && cell.number) cell = Text(std::to_string(*cell.number));
      if (reader == TableReader::kWorkbook && cell.text && cell.text->empty()) cell = NoCell();
    }
    lines += ReadRow(cells);
  }
  return lines;
}

}  // namespace rollbook::test_support
