/*
 * Sorts the program's arguments into one of three outcomes: run the menus, run a parsed command,
 * or print an answer and end. An empty list means the menus, and a command word in first place
 * hands the whole list to ParseCommand, whose errors come back here to be wrapped as a refusal.
 * Otherwise each argument has to be --help or --version, and a single stranger refuses the lot.
 * Nothing is printed here: the text for each stream and the exit status travel back in the
 * CommandLineAnswer.
 */
#include "command_line.h"

#include <algorithm>

#include "printer/make_printer_opener.h"

namespace rollbook {

namespace {

// Arguments are compared with these as whole words, so neither -h nor --help=x is recognised.
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";

// Adjacent literals join into one string, so each line carries its own \n. The limits quoted in
// it, such as 0 to 6 for --spacing and -32768 to 32767 for numbers, are typed by hand and have to
// follow the checks in the command parser. The destination currently in force is not part of it;
// PrinterLine adds that at run time.
constexpr std::string_view kUsage =
    "Usage: rollbook [--help | --version]\n"
    "       rollbook report NAME [--minimum N | --from N --to N | --text TEXT]\n"
    "                            [--printer DEST] [--csv]\n"
    "       rollbook labels --from N --to N [--spacing N] [--printer DEST] [--csv]\n"
    "       rollbook templates [--spacing N] [--printer DEST]\n"
    "       rollbook labels --from N --to N --sheet SHEET\n"
    "                       (--pdf FILE | --printer lp:QUEUE)\n"
    "                       [--start-at N] [--outline]\n"
    "       rollbook templates --sheet SHEET (--pdf FILE | --printer lp:QUEUE)\n"
    "       rollbook sheets\n"
    "\n"
    "Prints member reports and mailing labels from a bulletin board's user file.\n"
    "Reads USERS.DAT (414-byte member records) from the current folder, only ever\n"
    "reading it. Without arguments it is driven from its menus; every report prompt\n"
    "takes 0 to return.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the name and version and end\n"
    "\n"
    "Commands, for scripts and cron: each prints exactly what the menus print for the\n"
    "same answers, with no screen, no pause and no key read, and says nothing but\n"
    "errors (and the CSV of --csv).\n"
    "  report NAME     one report; NAME and what it takes:\n"
    "                    complete                      every member\n"
    "                    security --from N --to N      security levels N to N\n"
    "                    city, state, zip --text TEXT  the first 3, 2 or 5 characters\n"
    "                                                  of the city, state or zip code\n"
    "                                                  (city and state in any case)\n"
    "                    messages-read, messages-left, logons, uploads, downloads,\n"
    "                    lost-carriers, bulletins-read --minimum N\n"
    "                                                  that count N or more\n"
    "  labels          mailing labels for security levels --from N --to N\n"
    "  templates       the two alignment templates\n"
    "  --spacing N     empty lines after each label, 0 to 6 (default 3)\n"
    "  --printer DEST  print to DEST (the forms of ROLLBOOK_PRINTER below)\n"
    "  --csv           write CSV (UTF-8, a header row) to standard output instead\n"
    "                  of printing: one row per member selected\n"
    "Numbers are whole numbers from -32768 to 32767; 0 is an ordinary answer.\n"
    "\n"
    "Labels on a sheet of adhesive labels, as a PDF for a laser or inkjet printer:\n"
    "  --sheet SHEET   the sheet: a name that 'rollbook sheets' lists (5160, 5161,\n"
    "                  5163, L7160, L7163), or one's own as\n"
    "                  custom:page=P,grid=AxD,label=WxH[,top=L,left=L,pitch=XxY]\n"
    "                  with P letter, a4 or WxH, and lengths in in, mm or pt, as\n"
    "                  label=63.5x38.1mm (see rollbook(1))\n"
    "  --pdf FILE      write the PDF to FILE, whole or not at all\n"
    "  --printer lp:QUEUE\n"
    "                  hand the PDF to the CUPS queue as one job (lp: the default)\n"
    "  --start-at N    leave the first N-1 labels of the first page empty\n"
    "  --outline       draw each label's edge, to hold the page against a sheet\n"
    "  templates --sheet SHEET\n"
    "                  one page of the sheet's label edges, each numbered\n"
    "  sheets          list the sheets with their sizes\n"

    "\n"
    "Where the printed bytes go, from ROLLBOOK_PRINTER (or --printer):\n"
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
    "  0      the quit choice, or a missing or empty user file; a command done\n"
    "  1      a stop after a failure (\"Device timeout\" ...), the program cannot\n"
    "         start, or redirected output cannot be written; a command whose\n"
    "         printer or user file failed (USERS.DAT missing included), with a line\n"
    "         on standard error naming it and the reason\n"
    "  2      a wrong or missing argument\n"
    "  130    the Ctrl+C stop\n"
    "  128+N  ended by signal N (143 for SIGTERM, 129 for SIGHUP)\n"
    "\n"
    "See rollbook(1) for the screens, the keys and the stop messages.\n";

constexpr std::string_view kTryHelp = "Try 'rollbook --help'.\n";

// Unknown arguments and command errors both go through here, so they alike end with status 2, an
// empty standard output and the hint. `message` comes without the program name or a final newline,
// as both are added here.
CommandLineAnswer Refused(const std::string& message) {
  return {2, "", "rollbook: " + message + "\n" + std::string(kTryHelp)};
}

// The help's last line: where the printout goes with the current setting.
std::string PrinterLine(const char* setting) {
  // Unset and empty both become the empty text and so get the same description; the null test
  // below is what still tells them apart in the brackets.
  const std::string text = setting ? setting : "";
  std::string line = "Printer: " + DestinationDescription(text);
  if (setting == nullptr) return line + " (ROLLBOOK_PRINTER is not set)\n";
  if (text.empty()) return line + " (ROLLBOOK_PRINTER is empty)\n";
  return line + " (ROLLBOOK_PRINTER=" + text + ")\n";
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            const char* printer_setting) {
  // Without this return an empty list would pass the loop below unopposed and print the version.
  if (arguments.empty()) return RunMenus{};
  if (IsCommand(arguments)) {
    auto command = ParseCommand(arguments);
    if (auto* error = std::get_if<CommandError>(&command)) return Refused(error->message);
    return std::get<Command>(command);
  }
  // The whole list is checked before --help is looked for, so `--help extra` is refused with
  // 'extra' named instead of showing the help. The first unknown argument is the one reported.
  for (const std::string_view argument : arguments) {
    if (argument != kHelp && argument != kVersion) {
      return Refused("unknown argument '" + std::string(argument) + "'");
    }
  }
  // When both are given, --help wins, whatever their order. The usage text ends in a newline, so
  // the extra one leaves an empty line before the printer line.
  if (std::ranges::find(arguments, kHelp) != arguments.end()) {
    return CommandLineAnswer{0, std::string(kUsage) + "\n" + PrinterLine(printer_setting), ""};
  }
  // Only --version can be left here. ROLLBOOK_VERSION has to be a string literal, since it is
  // joined to its neighbours at compile time.
  return CommandLineAnswer{0, "rollbook " ROLLBOOK_VERSION "\n", ""};
}

}  // namespace rollbook
