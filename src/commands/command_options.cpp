/*
 * Keeps the program's options in one constant table and answers questions from it: the whole table
 * as a span, one row by its enumerator, or an option's name quoted for a message. The table has
 * static storage, so spans and references into it stay valid while the program runs.
 */
#include "commands/command_options.h"

#include <algorithm>
#include <array>

#include "printer/printer_setting.h"

namespace rollbook {

namespace {

// A letter of 0 means there is no short form, and an empty value name means the option takes no
// value. The order of the rows shows outside: messages about two options name the earlier row
// first.
constexpr std::array kOptions{
    OptionSpec{Option::kHelp, "help", 'h', "", "show this text and end", OptionGroup::kAlone},
    OptionSpec{Option::kVersion, "version", 'V', "", "show the name and version and end",
               OptionGroup::kAlone},
    OptionSpec{Option::kDirectory, "directory", 'C', "DIR",
               "run in DIR: its USERS.DAT, PRINTER.TXT, relative paths"},
    OptionSpec{Option::kMinimum, "minimum", 'm', "N", "members that count N or more"},
    OptionSpec{Option::kFrom, "from", 'f', "N", "the lowest security level (with --to)"},
    OptionSpec{Option::kTo, "to", 't', "N", "the highest security level (with --from)"},
    OptionSpec{Option::kText, "text", 0, "TEXT",
               "the search text (locale's characters, report's length)"},
    OptionSpec{Option::kSpacing, "spacing", 's', "N",
               "empty lines after each label, 0 (none) to 6; default 3"},
    OptionSpec{Option::kPrinter, "printer", 'p', "DEST",
               "print to DEST (the forms of ROLLBOOK_PRINTER below)", OptionGroup::kOutput},
    OptionSpec{Option::kCsv, "csv", 0, "", "write CSV (UTF-8, a header row) to standard output",
               OptionGroup::kOutput},
    OptionSpec{Option::kJson, "json", 0, "",
               "write JSON Lines, one object a line, to standard output", OptionGroup::kOutput},
    OptionSpec{Option::kXlsx, "xlsx", 0, "FILE", "write a workbook to FILE, its text cells as text",
               OptionGroup::kOutput},
    OptionSpec{Option::kSqlite, "sqlite", 0, "FILE",
               "write an SQLite database to FILE, whole or not at all", OptionGroup::kOutput},
    OptionSpec{Option::kSheet, "sheet", 0, "SHEET",
               "lay the labels out on SHEET as a PDF (see 'sheets')"},
    OptionSpec{Option::kPdf, "pdf", 0, "FILE", "write the sheet's PDF to FILE, whole or not at all",
               OptionGroup::kOutput},
    OptionSpec{Option::kStartAt, "start-at", 0, "N", "leave the sheet's first N-1 labels empty"},
    OptionSpec{Option::kOutline, "outline", 0, "", "draw each label's edge on the sheet"},
    OptionSpec{Option::kSort, "sort", 0, "FIELD",
               "members in the order of FIELD (zip-code, times-on ...)"},
    OptionSpec{Option::kReverse, "reverse", 0, "", "with --sort, the highest first"},
    OptionSpec{Option::kQuiet, "quiet", 'q', "", "no progress line on the terminal"},
};

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptions; }

const OptionSpec& SpecOf(Option option) {
  // The result of find is used unchecked, so every Option needs a row in the table; without one
  // this would read past its end.
  return *std::ranges::find(kOptions, option, &OptionSpec::option);
}

std::string Quoted(std::string_view text) { return "'" + EscapedSetting(text) + "'"; }

// Builds on the overload for text, which a std::string selects. It gives the long name, so a "-s"
// without its value is reported as '--spacing'.
std::string Quoted(Option option) { return Quoted("--" + std::string(SpecOf(option).name)); }

}  // namespace rollbook
