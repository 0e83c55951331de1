#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rollbook {

// What the command line asks for when it asks for something other than a run of the program.
struct CommandLineAnswer {
  int exit_status = 0;
  std::string to_standard_output;
  std::string to_standard_error;
};

// The program's arguments (without the program name): nullopt to run the program (no
// arguments); otherwise what to print and the status to end with, before anything is opened
// and before the terminal is touched. `--help` and `--version` end with 0, any other argument
// with 2.
std::optional<CommandLineAnswer> ReadCommandLine(std::span<const std::string_view> arguments);

}  // namespace rollbook
