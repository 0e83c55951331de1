/*
 * Turns the program's arguments into one of three outcomes: the menus, a command to run, or a text
 * to print with an exit status. ReadCommandLine drives the steps: ReadWords splits the arguments
 * into options and operands, Conflict refuses combinations, and ReadCommand has the command's
 * table row build the command before it adds output and order. A step that fails hands back a
 * plain message, which Refused turns into the answer with status 2. The help texts are put
 * together from the same command, option and report tables that the parsing consults, with fixed
 * prose around them.
 */
#include "commands/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <vector>

#include "commands/command_options.h"
#include "commands/command_table.h"
#include "printer/printer_setting.h"
#include "printer/whole_file.h"

namespace rollbook {

namespace {

constexpr std::string_view kTryHelp = "Try 'rollbook --help'.\n";

// What the usage says above and below its tables.
constexpr std::string_view kAbout =
    "Prints member reports and mailing labels from a bulletin board's user file.\n"
    "Reads USERS.DAT (414-byte member records) from the current folder (or DIR),\n"
    "only ever reading it. Without a command it is driven from its menus; every\n"
    "report prompt takes 0 to return.\n";

constexpr std::string_view kCommandsLead =
    "Commands, for scripts and cron: each prints exactly what the menus print for\n"
    "the same answers, with no screen, no pause and no key read, and says nothing\n"
    "but errors (and the table of --csv or --json). Unlike the prompt, which keeps 3\n"
    "for 0, --spacing 0 prints labels with no empty line between them. A --text of\n"
    "another length than the report compares is refused, as it could match nobody.\n";

// Fixed prose, while the option rows above it come from the table. The exclusions it lists are
// enforced by Conflict from the group of each option, so a change of the groups has to be repeated
// here by hand.
constexpr std::string_view kOptionsTail =
    "Options go before or after the command; long ones may be shortened while they\n"
    "stay unambiguous, and take their value as --opt VALUE or --opt=VALUE; -- ends\n"
    "the options. Numbers are whole numbers from -32768 to 32767; 0 is an ordinary\n"
    "answer. --printer, --csv, --json, --xlsx, --sqlite and --pdf exclude each\n"
    "other, --version stands alone, and --help stands alone or after a command.\n";

constexpr std::string_view kTables =
    "Tables instead of printing, one row per member selected, with the columns of\n"
    "the printed line (labels: the whole fields; export: Record and every field):\n"
    "  --csv        CSV for programs: RFC 4180, UTF-8, a header row, CR LF\n"
    "  --json       JSON Lines for scripts: one object per member, the column names\n"
    "               as keys, numbers as numbers\n"
    "  --xlsx FILE  a workbook for people: text stays text (=1+2, 01234), counters\n"
    "               are numbers; written whole to FILE or not at all, '-' for\n"
    "               standard output\n"
    "  --sqlite FILE  an SQLite database for SQL: one table named after the command\n"
    "               (members, the report, labels), counters INTEGER, text TEXT;\n"
    "               written whole to FILE or not at all, never to standard output\n"
    "Text is decoded from code page 437, without trailing blanks and control bytes.\n";

constexpr std::string_view kSheets =
    "SHEET is a name that 'rollbook sheets' lists (5160, 5161, 5163, L7160, L7163)\n"
    "or a sheet of one's own,\n"
    "  custom:page=P,grid=AxD,label=WxH[,top=L,left=L,pitch=XxY]\n"
    "with P letter, a4 or WxH and lengths in in, mm or pt (label=63.5x38.1mm); a\n"
    "page at most 100in a side, a label at least 0.1in.\n"
    "The PDF goes to --pdf FILE ('-' for standard output) or as one job to\n"
    "--printer lp:QUEUE, whole or not at all.\n";

constexpr std::string_view kDestinations =
    "Where the printed bytes go, from ROLLBOOK_PRINTER (or --printer):\n"
    "  unset or empty  the file PRINTER.TXT in the current folder, appended to\n"
    "  PATH            a printer device (/dev/usb/lp0), a file to append to, or a\n"
    "                  named pipe that a program reads\n"
    "  -               standard output (also /dev/stdout, /dev/fd/1), for commands:\n"
    "                  text for people wherever it goes, in the locale's characters\n"
    "                  with LF line ends, without the control bytes of members\n"
    "  lp:QUEUE        the CUPS queue QUEUE, one text job per report or label run\n"
    "  lp:             the same, to the default CUPS queue\n"
    "  lp-raw:QUEUE    the raw CUPS queue QUEUE, each job the exact printer bytes\n"
    "  lp-raw:         the same, to the default CUPS queue\n"
    "The user file and the program's own terminal are never printed to (a command's\n"
    "standard output aside); a link on the way is followed only when it belongs to\n"
    "the user running the program or to root.\n";

constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0      the quit choice, or a missing or empty user file; a command done, also\n"
    "         when the reader of its standard output left early (| head)\n"
    "  1      a stop after a failure (\"Device timeout\" ...), the program cannot\n"
    "         start, or standard output cannot be written; a command whose\n"
    "         printer or user file failed (USERS.DAT missing included), with a line\n"
    "         on standard error naming it and the reason (under -C with the\n"
    "         folder: /srv/bbs/USERS.DAT); a check that found something wrong\n"
    "  2      a wrong or missing argument, or options that exclude each other\n"
    "  130    the Ctrl+C stop at the menus, or a command ended by Ctrl+C\n"
    "  128+N  ended by signal N (143 for SIGTERM, 129 for SIGHUP)\n"
    "\n"
    "See rollbook(1) for the screens, the keys and the stop messages, and\n"
    "rollbook-userfile(5) for the layout of the user file.\n";

// `text` padded with blanks to `width`, one blank at least.
std::string Padded(std::string text, std::size_t width) {
  // The size never shrinks: a text that fills its column or overruns it still gets one blank, so
  // the next column does not touch it. At width 16 a name of 5 characters grows to 16, and one of
  // 16 to 17.
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

std::string OptionNames(const OptionSpec& spec) {
  // An option without a letter gets four blanks, as many characters as a letter with its dash,
  // comma and blank take, so that the long names line up.
  std::string names = spec.letter != 0 ? std::string("-") + spec.letter + ", " : "    ";
  names += "--" + std::string(spec.name);
  if (!spec.value.empty()) names += " " + std::string(spec.value);
  return names;
}

// Words the criterion for the report lists of both helps, from the kind of prompt the report has.
// For a text search the required length comes from the report's own definition, so the help
// follows a change there.
std::string CriterionUsage(const ReportDefinition& report) {
  switch (report.kind) {
    case CriterionKind::kConfirm:
      return "every member";
    case CriterionKind::kRange:
      return "--from N --to N";
    case CriterionKind::kMinimum:
      return "--minimum N";
    case CriterionKind::kTextSearch:
      return "--text TEXT of " + std::to_string(report.search.length) + " characters" +
             (report.search.fold_case ? ", any case" : "");
  }
  // A kind without a case would end up here with an empty text. Leaving out a default label lets
  // the compiler warn about such a kind.
  return "";
}

std::string Usage() {
  std::string usage =
      "Usage: rollbook [-C DIR]                     the menus\n"
      "       rollbook [-C DIR] COMMAND [OPTION]...  a command, for scripts and cron\n"
      "       rollbook -h | --help | -V | --version\n"
      "       rollbook COMMAND --help                 that command's help\n\n";
  usage += std::string(kAbout) + "\n" + std::string(kCommandsLead);
  const auto form = [](const CommandSpec& command, std::string_view synopsis,
                       std::string_view summary) {
    // The blank belongs to the synopsis, so a command without one ends its line right after the
    // name.
    const std::string words = synopsis.empty() ? "" : " " + std::string(synopsis);
    return "  " + std::string(command.name) + words + "\n" + "      " + std::string(summary) + "\n";
  };
  for (const CommandSpec& command : CommandTable()) {
    usage += form(command, command.synopsis, command.summary);
    // A command that can also print on a sheet gets a second entry under the same name, with the
    // synopsis and summary of that form.
    if (!command.sheet_synopsis.empty()) {
      usage += form(command, command.sheet_synopsis, command.sheet_summary);
    }
  }
  usage += "\nReports (report NAME, with the menu choice it prints as):\n";
  for (const ReportDefinition* report : ReportTable()) {
    // CommandUsage builds the same row for the help of the report command; the two have to be
    // changed together to keep their columns alike.
    usage += "  " + Padded(std::string(report->command), 16) + Padded(CriterionUsage(*report), 40) +
             "choice " + std::string(report->menu_choice) + "\n";
  }
  usage += "\nOptions:\n";
  for (const OptionSpec& spec : OptionTable()) {
    usage += "  " + Padded(OptionNames(spec), 22) + std::string(spec.help) + "\n";
  }
  usage += std::string(kOptionsTail) + "\n" + std::string(kTables) + "\n" + std::string(kSheets) +
           "\n" + std::string(kDestinations) + "\n" + std::string(kExitStatus);
  return usage;
}

// The words of a synopsis, a group in brackets or parentheses being one word.
std::vector<std::string> SynopsisWords(std::string_view synopsis) {
  // The last element is the word being built. It starts as an empty string so that back() is valid
  // from the first character on; if it is still empty at the end, it is dropped.
  std::vector<std::string> words{""};
  int depth = 0;
  for (const char c : synopsis) {
    // The depth changes before the character is stored, so a closing bracket still joins its group
    // and a blank right after it already ends the word.
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
    const bool blank = c == ' ' || c == '\n';
    // Outside a group a blank ends the word, and further blanks add nothing while the new word is
    // empty. Inside a group a run of blanks and line breaks shrinks to one blank: "[--from N", a
    // line break, three blanks and "--to N]" become the single word "[--from N --to N]".
    if (blank && depth == 0) {
      if (!words.back().empty()) words.emplace_back();
    } else if (!(blank && words.back().ends_with(' '))) {
      words.back() += blank ? ' ' : c;
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// "Usage: rollbook [-C DIR] NAME SYNOPSIS", its words wrapped within 79 columns.
std::string UsageLine(std::string_view lead, std::string_view name, std::string_view synopsis) {
  constexpr std::size_t kColumns = 79;
  std::string line = std::string(lead) + "rollbook [-C DIR] " + std::string(name);
  // Wrapped lines begin under the text that follows "rollbook ": after the lead "Usage: " that is
  // 7 + 9 = 16 blanks.
  const std::size_t indent = lead.size() + std::string_view("rollbook ").size();
  std::string text;
  for (const std::string& word : SynopsisWords(synopsis)) {
    // The 1 counts the blank before the word: a line of 70 characters still takes a word of 8,
    // which makes 79, but not one of 9. A word too long for a line of its own is not split and
    // runs past the limit.
    if (line.size() + 1 + word.size() > kColumns) {
      text += line + "\n";
      line = std::string(indent, ' ') + word;
    } else {
      line += " " + word;
    }
  }
  return text + line + "\n";
}

// The help of one command: its usage, what it does, the options it takes and an example.
std::string CommandUsage(const CommandSpec& command) {
  std::string help = UsageLine("Usage: ", command.name, command.synopsis);
  if (!command.sheet_synopsis.empty()) {
    help += UsageLine("       ", command.name, command.sheet_synopsis);
  }
  help += "\n      " + std::string(command.summary) + "\n";
  if (!command.sheet_summary.empty()) {
    help += "      On a sheet: " + std::string(command.sheet_summary) + "\n";
  }
  // Matched by name, so renaming the command in its table would silently drop this list from its
  // help.
  if (command.name == "report") {
    help += "\nReports (report NAME, with the menu choice it prints as):\n";
    for (const ReportDefinition* report : ReportTable()) {
      help += "  " + Padded(std::string(report->command), 16) +
              Padded(CriterionUsage(*report), 40) + "choice " + std::string(report->menu_choice) +
              "\n";
    }
  }
  help += "\nOptions:\n";
  for (const OptionSpec& spec : OptionTable()) {
    // ReadCommandLine deals with these three itself before ReadCommand compares the options with
    // the command's list. The list therefore need not hold them, and the help has to add them
    // here.
    const bool taken = spec.option == Option::kDirectory || spec.option == Option::kHelp ||
                       spec.option == Option::kQuiet ||
                       std::ranges::find(command.options, spec.option) != command.options.end();
    if (!taken) continue;
    // A copy, since its end may be rewritten next. Starting six characters from the end and
    // replacing five hits just the word "below", so a text ending in "(see below)" ends in "(see
    // in --help)" with its bracket kept.
    std::string line(spec.option == Option::kHelp ? "show this text and end" : spec.help);
    // The forms of the destinations are in the overview, not below.
    if (line.ends_with(" below)")) line.replace(line.size() - 6, 5, "in --help");
    help += "  " + Padded(OptionNames(spec), 22) + line + "\n";
  }
  help += "\nExample:\n  " + std::string(command.example) + "\n";
  help +=
      "\nSee 'rollbook --help' for every command, the destinations and the exit status,\n"
      "and rollbook(1).\n";
  return help;
}

// The help's last line: where the printout goes with the current setting.
std::string PrinterLine(const char* setting) {
  // An unset and an empty variable are both read as an empty text and so give the same
  // destination; only the remark in parentheses tells them apart.
  const std::string text = setting ? setting : "";
  std::string line = "Printer: " + DestinationDescription(ReadPrinterSetting(text));
  if (setting == nullptr) return line + " (ROLLBOOK_PRINTER is not set)\n";
  if (text.empty()) return line + " (ROLLBOOK_PRINTER is empty)\n";
  return line + " (ROLLBOOK_PRINTER=" + EscapedSetting(text) + ")\n";
}

// Messages come without the program's name and without a line end, as both are added here.
// Standard output stays empty, so a script that reads it does not take a refusal for data.
CommandLineAnswer Refused(const std::string& message) {
  return {2, "", "rollbook: " + message + "\n" + std::string(kTryHelp)};
}

// "report, labels or templates".
std::string CommandNames() {
  std::string names;
  const auto commands = CommandTable();
  for (std::size_t at = 0; at < commands.size(); ++at) {
    // The separator goes before a name, and the last name gets " or ": of three names the second
    // follows a comma and the third the "or". A single name gets neither.
    if (at > 0) names += at + 1 == commands.size() ? " or " : ", ";
    names += commands[at].name;
  }
  return names;
}

// The options and the other words of a command line.
struct Words {
  // The value text given with each option, empty for one that takes no value. The first of the
  // operands is the command's name, the rest are the command's own.
  GivenOptions options;
  std::vector<std::string> operands;
};

// getopt_long's value for an option: its letter, or a number above every byte.
int OptionValue(const OptionSpec& spec) {
  // Values from 256 up also stay clear of the answers getopt_long gives on its own account: 1, ':'
  // and '?'. An option numbered 3 without a letter gets 259.
  return spec.letter != 0 ? spec.letter : 256 + static_cast<int>(spec.option);
}

// The way back from OptionValue, by trying the rows in turn. Null means that no row has the value,
// which OptionError takes as the sign of an unknown option.
const OptionSpec* SpecOfValue(int value) {
  const auto found = std::ranges::find_if(
      OptionTable(), [value](const OptionSpec& spec) { return OptionValue(spec) == value; });
  return found == OptionTable().end() ? nullptr : &*found;
}

// A long option getopt_long does not take: unknown, or an abbreviation of several.
std::string UnknownLongOption(std::string_view argument) {
  // The name lies between the dashes and the '=': in "--s=1" the '=' is at 3, which leaves a
  // length of 1. Without an '=' the position is npos, and npos - 2 still reaches past the end, so
  // substr takes the rest.
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::vector<std::string> matches;
  for (const OptionSpec& spec : OptionTable()) {
    if (spec.name.starts_with(name)) matches.push_back("--" + std::string(spec.name));
  }
  // getopt_long accepts an abbreviation that fits a single option, so fewer than two matches means
  // an unknown name. The message quotes the dashes and the name but leaves out a value after '='.
  if (matches.size() < 2) return "unknown option " + Quoted(argument.substr(0, name.size() + 2));
  std::string message = "option " + Quoted(argument.substr(0, name.size() + 2)) + " is ambiguous (";
  for (std::size_t at = 0; at < matches.size(); ++at) {
    message += (at == 0 ? "" : ", ") + matches[at];
  }
  return message + ")";
}

// The message for getopt_long's answer `got` to the word `argument` that it could not take.
std::string OptionError(int got, int failed_value, std::string_view argument) {
  // For a missing value, or a value given to a long option that takes none, getopt_long leaves the
  // option's own value in optopt, and its row is found. For a long name it cannot place optopt is
  // 0, which no row has.
  const OptionSpec* spec = SpecOfValue(failed_value);
  if (got == ':' && spec != nullptr) return Quoted(spec->option) + " needs a value";
  if (spec != nullptr && argument.starts_with("--"))
    return Quoted(spec->option) + " takes no value";
  if (argument.starts_with("--")) return UnknownLongOption(argument);
  return "unknown option " + Quoted("-" + std::string(1, static_cast<char>(failed_value)));
}

// Reads `arguments` with getopt_long into `words`; the line that tells what is wrong if any.
std::optional<std::string> ReadWords(std::span<const std::string_view> arguments, Words& words) {
  // getopt_long skips the first word as the program's name, which `arguments` lacks. The copies
  // are needed because it wants writable, NUL-terminated strings, and a string_view promises
  // neither.
  std::vector<std::string> texts{"rollbook"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only after `texts` has its final size; a vector that grew afterwards
  // would move its strings and leave them dangling.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // "-": every other word is handed over in its place, whatever POSIXLY_CORRECT says; ":": a
  // missing value is told apart from an unknown option.
  std::string letters = "-:";
  std::vector<option> longs;
  for (const OptionSpec& spec : OptionTable()) {
    if (spec.letter != 0) letters += std::string(1, spec.letter) + (spec.value.empty() ? "" : ":");
    // The name goes over as a C string, so the views in the option table must be followed by a
    // NUL, as views of whole literals are.
    longs.push_back({spec.name.data(), spec.value.empty() ? no_argument : required_argument,
                     nullptr, OptionValue(spec)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  const int count = static_cast<int>(argv.size()) - 1;
  // Keeps getopt_long from writing messages of its own to standard error; OptionError words them
  // instead.
  opterr = 0;
  optind = 0;  // a fresh scan, for each command line read
  while (true) {
    const int got = getopt_long(count, argv.data(), letters.c_str(), longs.data(), nullptr);
    if (got == -1) break;
    // The answer 1 is how getopt_long hands over a word that is no option, an effect of the
    // leading "-" in `letters`.
    if (got == 1) {
      words.operands.emplace_back(optarg);
      continue;
    }
    // '?' and ':' report failures and must not be looked up as if they were option letters.
    const OptionSpec* spec = got == '?' || got == ':' ? nullptr : SpecOfValue(got);
    if (spec == nullptr)
      return OptionError(got, optopt, argv[static_cast<std::size_t>(optind - 1)]);
    // emplace leaves an option that is already there untouched and says so, which turns a repeated
    // option into an error instead of letting one value win unnoticed.
    if (!words.options.emplace(spec->option, optarg != nullptr ? optarg : "").second) {
      return Quoted(spec->option) + " is given twice";
    }
  }
  // Scanning stops at "--", so the words after it are still unread here. They are operands even
  // when they start with a dash: "-- -x" gives the operand "-x".
  for (int at = optind; at < count; ++at)
    words.operands.emplace_back(argv[static_cast<std::size_t>(at)]);
  return std::nullopt;
}

// Two options that exclude each other, or --help and --version with anything else.
std::optional<std::string> Conflict(const Words& words) {
  for (const auto& [option, value] : words.options) {
    const OptionSpec& spec = SpecOf(option);
    // COMMAND --help is that command's help, whatever else is given.
    if (option == Option::kHelp && !words.operands.empty()) continue;
    // The option itself counts as one, so a size above 1 means that another was given with it; a
    // single operand is too much as well.
    if (spec.group == OptionGroup::kAlone &&
        (words.options.size() > 1 || !words.operands.empty())) {
      return Quoted(option) + " is given alone";
    }
    for (const auto& [other, other_value] : words.options) {
      // An option is not compared with itself, or a single output option would already be a
      // conflict.
      if (other != option && spec.group == OptionGroup::kOutput &&
          SpecOf(other).group == OptionGroup::kOutput) {
        return Quoted(option) + " and " + Quoted(other) + " exclude each other";
      }
    }
  }
  return std::nullopt;
}

// The table form the options ask for, if any.
std::optional<TableForm> TableFormOf(const GivenOptions& options) {
  // Conflict has already refused two options of the output group, so the order of these tests does
  // not choose between forms. Only the workbook and the database carry a file name.
  if (options.contains(Option::kCsv)) return TableForm{TableForm::Kind::kCsv, {}};
  if (options.contains(Option::kJson)) return TableForm{TableForm::Kind::kJsonLines, {}};
  if (options.contains(Option::kXlsx)) {
    return TableForm{TableForm::Kind::kWorkbook, options.at(Option::kXlsx)};
  }
  if (options.contains(Option::kSqlite)) {
    return TableForm{TableForm::Kind::kDatabase, options.at(Option::kSqlite)};
  }
  return std::nullopt;
}

// The order of --sort FIELD and --reverse; the line that tells what is wrong if any.
std::optional<std::string> ReadOrder(const GivenOptions& options, CommandRun& run) {
  const bool reverse = options.contains(Option::kReverse);
  // Without '--sort' the order stays empty, which stands for file order. '--reverse' is refused
  // then, as there is no sorted order for it to turn round.
  if (!options.contains(Option::kSort)) {
    if (reverse) return Quoted(Option::kReverse) + " needs '--sort FIELD'";
    return std::nullopt;
  }
  const std::string& name = options.at(Option::kSort);
  const MemberField* field = FieldOfSortName(name);
  if (field == nullptr) {
    return "'--sort' takes a field (" + SortNames() + "), not " + Quoted(name);
  }
  run.order = MemberOrder{field, reverse};
  return std::nullopt;
}

// Gives the command ready to run, or the message that refuses it. The caller must have made sure
// that there is an operand and have taken '-C' and '--quiet' out of the options, since an option
// that the command's list lacks is refused here.
std::variant<CommandRun, std::string> ReadCommand(const Words& words) {
  const std::string& name = words.operands.front();
  const auto command = std::ranges::find(CommandTable(), name, &CommandSpec::name);
  if (command == CommandTable().end()) return "unknown command " + Quoted(name);
  for (const auto& [option, value] : words.options) {
    if (std::ranges::find(command->options, option) == command->options.end()) {
      return name + " does not take " + Quoted(option);
    }
  }
  // Comes after the check of the options, so the build function is handed only options that its
  // command lists. It gets the operands without the command's name and may refuse them with a
  // message of its own.
  auto built = command->build(std::span(words.operands).subspan(1), words.options);
  if (auto* error = std::get_if<CommandError>(&built)) return error->message;
  CommandRun run{std::get<Command>(std::move(built)), {}};
  if (words.options.contains(Option::kPrinter))
    run.output.printer = words.options.at(Option::kPrinter);
  run.output.table = TableFormOf(words.options);
  // The export is a table whatever is asked: CSV unless another form is.
  if (!run.output.table && std::holds_alternative<ExportCommand>(run.command)) {
    run.output.table = TableForm{};
  }
  if (words.options.contains(Option::kPdf)) run.output.pdf = words.options.at(Option::kPdf);
  if (auto error = ReadOrder(words.options, run)) return *error;
  // An empty name does get this far: "--xlsx=" has a value for getopt_long, only an empty one. The
  // standard output name is refused for a database below but not for a workbook.
  if (run.output.table && run.output.table->kind == TableForm::Kind::kWorkbook &&
      run.output.table->file.empty()) {
    return std::string("'--xlsx' needs a file name");
  }
  if (run.output.table && run.output.table->kind == TableForm::Kind::kDatabase &&
      (run.output.table->file.empty() || IsStandardOutputName(run.output.table->file.string()))) {
    return std::string("'--sqlite' needs the name of a file (a database is not standard output)");
  }
  return run;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments,
                            const char* printer_setting) {
  Words words;
  // The directory is filled in only for the menus and for commands; the answers returned early
  // carry none, since nothing is opened for them.
  CommandLine line;
  if (auto error = ReadWords(arguments, words)) return {std::nullopt, Refused(*error)};
  if (auto error = Conflict(words)) return {std::nullopt, Refused(*error)};
  // Answered before ReadCommand looks at the remaining words, so "report --help" works although no
  // report is named. Only the command's name has to be right.
  if (words.options.contains(Option::kHelp) && !words.operands.empty()) {
    const std::string& name = words.operands.front();
    const auto command = std::ranges::find(CommandTable(), name, &CommandSpec::name);
    if (command == CommandTable().end())
      return {std::nullopt, Refused("unknown command " + Quoted(name))};
    return {std::nullopt, CommandLineAnswer{0, CommandUsage(*command), ""}};
  }
  // Without a command here; Conflict has already turned away a general --help that came with other
  // options.
  if (words.options.contains(Option::kHelp)) {
    return {std::nullopt, CommandLineAnswer{0, Usage() + "\n" + PrinterLine(printer_setting), ""}};
  }
  if (words.options.contains(Option::kVersion)) {
    return {std::nullopt, CommandLineAnswer{0, "rollbook " ROLLBOOK_VERSION "\n", ""}};
  }
  // Taken out of the options so that the steps below do not meet it: "-C DIR" on its own must
  // still lead to the menus, and with a command it must not fail the check against that command's
  // options.
  if (words.options.contains(Option::kDirectory)) {
    line.directory = words.options.at(Option::kDirectory);
    words.options.erase(Option::kDirectory);
  }
  if (words.operands.empty()) {
    // The menus take no further options, so whatever is left needs a command. '--quiet' is removed
    // only after this test; erased earlier, it would be accepted without a command and do nothing.
    if (!words.options.empty()) {
      return {std::nullopt, Refused(Quoted(words.options.begin()->first) +
                                    " needs a command: " + CommandNames())};
    }
    line.action = RunMenus{};
    return line;
  }
  // --quiet, like -C, goes with every command.
  const bool quiet = words.options.erase(Option::kQuiet) > 0;
  auto command = ReadCommand(words);
  if (auto* error = std::get_if<std::string>(&command)) return {std::nullopt, Refused(*error)};
  line.action = std::get<CommandRun>(std::move(command));
  // Copied rather than moved, as both places are read: the line holds the folder for the menus and
  // commands alike, the run holds it for the command's messages about the user file.
  std::get<CommandRun>(line.action).directory = line.directory;
  std::get<CommandRun>(line.action).quiet = quiet;
  return line;
}

}  // namespace rollbook
