#include "command_line.h"

#include <algorithm>

namespace rollbook {

namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";

constexpr std::string_view kUsage =
    "Usage: rollbook [--help | --version]\n"
    "\n"
    "Prints member reports and mailing labels from a bulletin board's user file.\n"
    "Reads USERS.DAT (414-byte member records) from the current folder, only ever\n"
    "reading it, and is driven from its menus; every report prompt takes 0 to return.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the name and version and end\n"
    "\n"
    "Where the printed bytes go, from ROLLBOOK_PRINTER:\n"
    "  unset or empty  the file PRINTER.TXT in the current folder, appended to\n"
    "  PATH            a printer device (/dev/usb/lp0), a file to append to, or a\n"
    "                  named pipe that a program reads\n"
    "  lp:QUEUE        the CUPS queue QUEUE, one text job per report or label run\n"
    "  lp:             the same, to the default CUPS queue\n"
    "  lp-raw:QUEUE    the raw CUPS queue QUEUE, each job the exact printer bytes\n"
    "  lp-raw:         the same, to the default CUPS queue\n"
    "The user file and the program's own terminal are never printed to.\n"
    "\n"
    "Exit status:\n"
    "  0      the quit choice, or a missing or empty user file\n"
    "  1      a stop after a failure (\"Device timeout\" ...), the program cannot\n"
    "         start, or redirected output cannot be written\n"
    "  2      a wrong argument\n"
    "  130    the Ctrl+C stop\n"
    "  128+N  ended by signal N (143 for SIGTERM, 129 for SIGHUP)\n"
    "\n"
    "See rollbook(1) for the screens, the keys and the stop messages.\n";

CommandLineAnswer WrongArgument(std::string_view argument) {
  return {
      2, "",
      "rollbook: unknown argument '" + std::string(argument) + "'\n" + "Try 'rollbook --help'.\n"};
}

}  // namespace

std::optional<CommandLineAnswer> ReadCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return std::nullopt;
  for (const std::string_view argument : arguments) {
    if (argument != kHelp && argument != kVersion) return WrongArgument(argument);
  }
  if (std::ranges::find(arguments, kHelp) != arguments.end()) {
    return CommandLineAnswer{0, std::string(kUsage), ""};
  }
  return CommandLineAnswer{0, "rollbook " ROLLBOOK_VERSION "\n", ""};
}

}  // namespace rollbook
