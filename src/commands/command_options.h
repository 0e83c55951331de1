#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

namespace rollbook {

// Every option of the command line.
enum class Option {
  kHelp,
  kVersion,
  kDirectory,
  kMinimum,
  kFrom,
  kTo,
  kText,
  kSpacing,
  kPrinter,
  kCsv,
  kJson,
  kXlsx,
  kSqlite,
  kSheet,
  kPdf,
  kStartAt,
  kOutline,
  kSort,
  kReverse,
  kQuiet,
};

// Options of one group exclude each other: one destination for a command's output.
enum class OptionGroup { kNone, kAlone, kOutput };

// One option as data: its names, its value, its line in the help and what it excludes.
struct OptionSpec {
  Option option;
  std::string_view name;   // the long name without "--"
  char letter = 0;         // the short name, 0 for none
  std::string_view value;  // the value's name in the help; empty for an option without one
  std::string_view help;   // its line in the help
  OptionGroup group = OptionGroup::kNone;
};

// The options in the order of the help.
std::span<const OptionSpec> OptionTable();
const OptionSpec& SpecOf(Option option);
// "'--minimum'": an option as lines on standard error name it.
std::string Quoted(Option option);
// "'text'", its control bytes escaped (EscapedSetting).
std::string Quoted(std::string_view text);

// The options given, each with its value (empty for one that takes none).
using GivenOptions = std::map<Option, std::string>;

}  // namespace rollbook
