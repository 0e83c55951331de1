#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "commands/command.h"
#include "commands/command_options.h"

namespace rollbook {

// A command line that asks for a command but is wrong: the line that tells what is wrong.
struct CommandError {
  std::string message;
};

// The command a command word names, from the words after it and the options given (each one
// that the command takes, the output options aside).
using CommandBuilder = std::variant<Command, CommandError> (*)(
    std::span<const std::string> operands, const GivenOptions& options);

// One command as data: its word, its line in the usage, the options it takes and how it is
// built.
struct CommandSpec {
  std::string_view name;
  std::string_view synopsis;  // what follows "rollbook NAME" in the usage
  std::string_view summary;   // its line in the help
  std::span<const Option> options;
  CommandBuilder build;
  // The command's form on a sheet of labels and its line in the help; empty for none.
  std::string_view sheet_synopsis = {};
  std::string_view sheet_summary = {};
  // A command line that shows it at work, for its own help (rollbook NAME --help).
  std::string_view example = {};
};

// The commands in the order of the help.
std::span<const CommandSpec> CommandTable();

// The reports' command names, "complete, security, ...".
std::string ReportNames();

}  // namespace rollbook
