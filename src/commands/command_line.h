#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "commands/command.h"

namespace rollbook {

// What the command line asks for when it asks for neither the menus nor a command.
struct CommandLineAnswer {
  int exit_status = 0;
  std::string to_standard_output;
  std::string to_standard_error;
};

// No command: the program's menus.
struct RunMenus {};

struct CommandLine {
  // The folder to run in (-C DIR), as if the program were started there.
  std::optional<std::string> directory;
  std::variant<RunMenus, CommandRun, CommandLineAnswer> action;
};

// The program's arguments (without the program name), read as Linux tools read theirs: short
// and long options, long ones abbreviated as far as they stay unambiguous, "--opt=value" or
// "--opt value", options before and after the command word, "--" ending the options. They ask
// for the menus (no command), a command ("report", "labels", "templates"), or what to print
// and the status to end with, before anything is opened and before the terminal is touched:
// --help and --version end with 0, a wrong argument or options that exclude each other with 2.
// `printer_setting` is ROLLBOOK_PRINTER (null when unset): the help ends with the destination
// it gives. A search text is read in the locale's character set (LC_CTYPE).
CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            const char* printer_setting);

}  // namespace rollbook
