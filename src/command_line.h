#pragma once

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

// No arguments: the program's menus.
struct RunMenus {};

using CommandLine = std::variant<RunMenus, Command, CommandLineAnswer>;

// The program's arguments (without the program name): the menus (no arguments), a command
// ("report", "labels", "templates"), or what to print and the status to end with, before
// anything is opened and before the terminal is touched: `--help` and `--version` end with 0,
// a wrong argument with 2. `printer_setting` is ROLLBOOK_PRINTER (null when unset): the help
// ends with the destination it gives.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            const char* printer_setting);

}  // namespace rollbook
