/*
 * Turns the words and options of a command line into a typed command, or into the line that says
 * what is wrong. An entry of kCommands ties a command's help texts and option list to its Build
 * function, and callers reach the entries through CommandTable. A builder first refuses surplus
 * words, then passes the options through the Read helpers, which fill a value in place and return
 * an error or nullopt; the first error ends the build. Labels and templates each have two forms,
 * and the options given decide between printer lines and a sheet of labels.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "base/cp437.h"
#include "base/locale_text.h"
#include "commands/sheet_options.h"

namespace rollbook {

namespace {

using Built = std::variant<Command, CommandError>;

// A whole number from -32768 to 32767 with nothing around it.
std::optional<std::int16_t> WholeNumber(std::string_view text) {
  // from_chars takes a minus sign but no plus, so a leading plus is dropped first: "+12" reads as
  // 12.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error code covers text without digits, the empty text included, and numbers out of range
  // such as 32768. The end pointer covers what from_chars leaves unread: "12a" yields 12 but stops
  // at the "a", so it is refused.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads the number of `option` into `value`; false after setting `error`.
bool ReadNumber(const GivenOptions& options, Option option, std::int16_t& value,
                std::optional<CommandError>& error) {
  // The option must have been given, since at() throws for a missing key. The callers test
  // contains() first.
  const std::string& text = options.at(option);
  if (const auto number = WholeNumber(text)) {
    value = *number;
    return true;
  }
  // On failure `value` keeps what it held before, and the message shows the text as it was typed,
  // not a number cut down to fit.
  error = CommandError{Quoted(option) + " takes a whole number from -32768 to 32767, not " +
                       Quoted(text)};
  return false;
}

// A search text in the locale's character set (see LocaleText), in code page 437, the
// character set of the user file; nullopt for a character the code page does not hold or bytes
// that are no text of the locale.
std::optional<std::string> Cp437Text(const LocaleText& locale, std::string_view typed) {
  const auto characters = locale.Decode(typed);
  if (!characters) return std::nullopt;
  std::string text;
  // Each character becomes exactly one byte, so the size of the result is a count of characters.
  // ReadSearchText compares that size with the report's length.
  for (const char32_t character : *characters) {
    const auto byte = UnicodeToCp437(character);
    // One character without a place in the code page refuses the whole text. Dropping or replacing
    // it would search for something other than what was typed.
    if (!byte) return std::nullopt;
    text += static_cast<char>(*byte);
  }
  return text;
}

// Reads --from and --to into `range`, refusing a missing end and a --from above --to.
std::optional<CommandError> ReadRange(const GivenOptions& options, std::string_view command,
                                      LevelRange& range) {
  // Both ends are looked for before either is read, so a missing end gets the same message
  // whichever it is, even when the other holds no number.
  for (const Option end : {Option::kFrom, Option::kTo}) {
    if (!options.contains(end)) {
      return CommandError{std::string(command) + " needs '--from N --to N'"};
    }
  }
  std::optional<CommandError> error;
  if (!ReadNumber(options, Option::kFrom, range.minimum, error)) return error;
  if (!ReadNumber(options, Option::kTo, range.maximum, error)) return error;
  // Equal ends pass: --from 10 --to 10 selects the single level 10. A range such as 20 to 10 could
  // match no level and is refused.
  if (range.minimum > range.maximum) {
    return CommandError{"'--from' " + std::to_string(range.minimum) + " is above '--to' " +
                        std::to_string(range.maximum)};
  }
  return std::nullopt;
}

// Unlike the prompt's answer 0, which keeps the default, --spacing 0 prints no empty line.
std::optional<CommandError> ReadSpacing(const GivenOptions& options, LabelSpacing& spacing) {
  // Without the option, `spacing` keeps the default its type was built with.
  if (!options.contains(Option::kSpacing)) return std::nullopt;
  std::optional<CommandError> error;
  if (!ReadNumber(options, Option::kSpacing, spacing.lines, error)) return error;
  // The number reader accepts the full 16-bit range, so -1 gets this far as a valid number and is
  // refused here as a spacing.
  if (spacing.lines < 0 || spacing.lines > kMostLabelSpacing) {
    return CommandError{"'--spacing' takes 0 to 6, not " + Quoted(options.at(Option::kSpacing))};
  }
  return std::nullopt;
}

// The one option a report's criterion is given by, if any.
std::optional<Option> CriterionOption(CriterionKind kind) {
  switch (kind) {
    case CriterionKind::kConfirm:
      return std::nullopt;
    case CriterionKind::kRange:
      // A range needs two options but one is returned, so --from stands for the pair;
      // RefuseOtherCriteria adds --to when it sees this answer.
      return Option::kFrom;
    case CriterionKind::kMinimum:
      return Option::kMinimum;
    case CriterionKind::kTextSearch:
      return Option::kText;
  }
  // The switch handles the kinds by name, without a default label; this return covers a value
  // outside them.
  return std::nullopt;
}

// Refuses a criterion option that belongs to another kind of report, which would otherwise be
// dropped in silence. `name` opens the message, as in "report logons does not take '--text'".
std::optional<CommandError> RefuseOtherCriteria(const GivenOptions& options,
                                                const ReportDefinition& report,
                                                const std::string& name) {
  const auto own = CriterionOption(report.kind);
  for (const Option option : {Option::kMinimum, Option::kFrom, Option::kTo, Option::kText}) {
    // An empty `own` equals no option, so a report of the kConfirm kind refuses all four. For a
    // range, `own` is --from and the second half of the test lets --to through.
    const bool taken = own == option || (own == Option::kFrom && option == Option::kTo);
    if (options.contains(option) && !taken) {
      return CommandError{name + " does not take " + Quoted(option)};
    }
  }
  return std::nullopt;
}

// The search text: a text of another length than the report compares can match nobody, which
// the prompt allows but a script wants to hear about.
std::optional<CommandError> ReadSearchText(const GivenOptions& options, const std::string& name,
                                           ReportCommand& command) {
  const ReportDefinition& report = *command.report;
  // An option given with an empty value passes this test and is judged by its length below.
  if (!options.contains(Option::kText)) return CommandError{name + " needs '--text TEXT'"};
  const std::string& typed = options.at(Option::kText);
  const LocaleText locale;
  const auto text = Cp437Text(locale, typed);
  if (!text) {
    return CommandError{"'--text' " + Quoted(typed) + " (read as " + locale.CharacterSet() +
                        ") is not text that code page 437 holds"};
  }
  // The length is counted after the conversion to code page 437. "Müller" counts as 6 here,
  // although it takes 7 bytes when typed in UTF-8.
  if (text->size() != report.search.length) {
    return CommandError{"'--text' for " + std::string(report.command) + " takes " +
                        std::to_string(report.search.length) + " characters, not " +
                        std::to_string(text->size())};
  }
  // The criterion is set after the checks have passed, so a refused text leaves the command as it
  // was.
  command.criterion = SearchCriterion(report, *text);
  return std::nullopt;
}

// Fills the command's criterion by the kind of its report, which must already be set. Options of
// other kinds are refused before a missing one is reported: for the logons report, --text alone is
// answered with "does not take '--text'", not with "needs '--minimum N'".
std::optional<CommandError> ReadCriterion(const GivenOptions& options, const std::string& name,
                                          ReportCommand& command) {
  const ReportDefinition& report = *command.report;
  if (auto refused = RefuseOtherCriteria(options, report, name)) return refused;
  std::optional<CommandError> error;
  switch (report.kind) {
    case CriterionKind::kConfirm:
      // The answer that the complete list's prompt runs the report with.
      command.criterion.minimum = 1;
      return std::nullopt;
    case CriterionKind::kRange: {
      // The range is read into a local first, so both ends reach the criterion together or not at
      // all.
      LevelRange range;
      if (auto refused = ReadRange(options, name, range)) return refused;
      command.criterion.minimum = range.minimum;
      command.criterion.maximum = range.maximum;
      return std::nullopt;
    }
    case CriterionKind::kMinimum:
      if (!options.contains(Option::kMinimum)) return CommandError{name + " needs '--minimum N'"};
      // The result can be ignored because `error` says the same: it stays empty after a good
      // number, and an empty optional means success to the caller.
      ReadNumber(options, Option::kMinimum, command.criterion.minimum, error);
      return error;
    case CriterionKind::kTextSearch:
      return ReadSearchText(options, name, command);
  }
  return std::nullopt;
}

// Names the first surplus word; further ones go unmentioned. An empty list of operands is the good
// case.
std::optional<CommandError> RefuseOperands(std::string_view command,
                                           std::span<const std::string> operands) {
  if (operands.empty()) return std::nullopt;
  return CommandError{std::string(command) + " does not take " + Quoted(operands.front())};
}

// The first operand is the report's name and must be the sole one. The name is looked up before
// the options are read, because the report decides which criterion they may give.
Built BuildReport(std::span<const std::string> operands, const GivenOptions& options) {
  if (operands.empty()) {
    return CommandError{"report needs the name of a report: " + ReportNames()};
  }
  // The table holds pointers to reports; the projection reads the command name through the
  // pointer, and *chosen is therefore the pointer that ReportCommand keeps. The iterator is
  // compared with the end from a second call, so ReportTable must return the same sequence each
  // time.
  const auto chosen =
      std::ranges::find(ReportTable(), operands.front(), &ReportDefinition::command);
  if (chosen == ReportTable().end()) {
    return CommandError{"unknown report " + Quoted(operands.front()) +
                        " (the reports: " + ReportNames() + ")"};
  }
  ReportCommand command{.report = *chosen, .criterion = {}};
  const std::string name = "report " + std::string(command.report->command);
  // subspan(1) needs at least one operand, which the check at the top has made sure of.
  if (auto error = RefuseOperands(name, operands.subspan(1))) return *error;
  if (auto error = ReadCriterion(options, name, command)) return *error;
  return command;
}

// Keeps an option that was not given apart from one given with an empty value, a difference that a
// plain string would lose.
std::optional<std::string> Value(const GivenOptions& options, Option option) {
  if (!options.contains(option)) return std::nullopt;
  return options.at(option);
}

// The options that make a label or template run one on a sheet of labels.
bool AsksForASheet(const GivenOptions& options) {
  // --printer is not in this list because both forms take it: labels with -p alone stay printer
  // lines. --start-at or --outline without --sheet does count, so ReadSheet gets to judge it
  // instead of the line form passing over it.
  return std::ranges::any_of(std::initializer_list<Option>{Option::kSheet, Option::kPdf,
                                                           Option::kStartAt, Option::kOutline},
                             [&](Option option) { return options.contains(option); });
}

// The sheet of a run on one, none of the printer lines' options among its options.
std::variant<SheetRun, CommandError> ReadSheet(const GivenOptions& options, bool labels) {
  // The first match in this order is the one named: with both --spacing and --csv given, the
  // message is about --spacing.
  for (const Option lines_only :
       {Option::kSpacing, Option::kCsv, Option::kJson, Option::kXlsx, Option::kSqlite}) {
    if (options.contains(lines_only)) {
      return CommandError{Quoted(lines_only) + " is not for a sheet's PDF"};
    }
  }
  // The values go on as typed, and ReadSheetRun decides whether they fit together. It reports a
  // refusal as a plain string, which is wrapped into a CommandError here so that the builders
  // handle one type of error.
  const SheetArguments arguments{Value(options, Option::kSheet), Value(options, Option::kPdf),
                                 Value(options, Option::kPrinter), Value(options, Option::kStartAt),
                                 options.contains(Option::kOutline)};
  auto run = ReadSheetRun(arguments, labels);
  if (auto* refusal = std::get_if<std::string>(&run)) return CommandError{*refusal};
  return std::get<SheetRun>(run);
}

// Yields one of two commands: SheetLabelsCommand when a sheet option is given, otherwise
// LabelsCommand. Both need the levels, so the range is read before the forms part.
Built BuildLabels(std::span<const std::string> operands, const GivenOptions& options) {
  if (auto error = RefuseOperands("labels", operands)) return *error;
  LabelsCommand command;
  if (auto error = ReadRange(options, "labels", command.range)) return *error;
  if (AsksForASheet(options)) {
    auto sheet = ReadSheet(options, /*labels=*/true);
    if (auto* error = std::get_if<CommandError>(&sheet)) return *error;
    auto& run = std::get<SheetRun>(sheet);
    return SheetLabelsCommand{command.range, run.sheet, run.layout};
  }
  // Spacing is read for the line form alone; on a sheet, ReadSheet has already refused it.
  if (auto error = ReadSpacing(options, command.spacing)) return *error;
  return command;
}

// Works like BuildLabels but without a range of levels. Of the sheet run it keeps the sheet and
// leaves the layout behind.
Built BuildTemplates(std::span<const std::string> operands, const GivenOptions& options) {
  if (auto error = RefuseOperands("templates", operands)) return *error;
  if (AsksForASheet(options)) {
    auto sheet = ReadSheet(options, /*labels=*/false);
    if (auto* error = std::get_if<CommandError>(&sheet)) return *error;
    return SheetTemplateCommand{std::get<SheetRun>(sheet).sheet};
  }
  TemplatesCommand command;
  if (auto error = ReadSpacing(options, command.spacing)) return *error;
  return command;
}

// The options stay unread here: the command carries neither the order nor the output, though the
// entry in kCommands accepts options for both.
Built BuildExport(std::span<const std::string> operands, const GivenOptions& /*options*/) {
  if (auto error = RefuseOperands("export", operands)) return *error;
  return ExportCommand{};
}

Built BuildSheets(std::span<const std::string> operands, const GivenOptions& /*options*/) {
  if (auto error = RefuseOperands("sheets", operands)) return *error;
  return SheetListCommand{};
}

Built BuildCheck(std::span<const std::string> operands, const GivenOptions& /*options*/) {
  if (auto error = RefuseOperands("check", operands)) return *error;
  return CheckCommand{};
}

// These lists are arrays of their own because a CommandSpec holds just a span; they must live as
// long as the table. A new option has to be added to the command's list as well as being read by
// its builder.
constexpr Option kReportOptions[] = {
    Option::kMinimum, Option::kFrom, Option::kTo,     Option::kText, Option::kPrinter, Option::kCsv,
    Option::kJson,    Option::kXlsx, Option::kSqlite, Option::kSort, Option::kReverse};
constexpr Option kLabelsOptions[] = {
    Option::kFrom,    Option::kTo,      Option::kSpacing, Option::kPrinter, Option::kCsv,
    Option::kJson,    Option::kXlsx,    Option::kSqlite,  Option::kSheet,   Option::kPdf,
    Option::kStartAt, Option::kOutline, Option::kSort,    Option::kReverse};
// --start-at and --outline are left out, so --sheet and --pdf are the options that lead templates
// to the sheet form.
constexpr Option kTemplatesOptions[] = {Option::kSpacing, Option::kPrinter, Option::kSheet,
                                        Option::kPdf};
constexpr Option kExportOptions[] = {Option::kCsv,    Option::kJson, Option::kXlsx,
                                     Option::kSqlite, Option::kSort, Option::kReverse};

// The fields of an entry must be given in the order CommandSpec declares them, as designated
// initializers require. Fields left out, such as the sheet texts of report, stay empty. The order
// of the entries is the order of the help.
constexpr CommandSpec kCommands[] = {
    {.name = "report",
     .synopsis = "NAME [--minimum N | --from N --to N | --text TEXT]\n"
                 "         [-p DEST | --csv | --json | --xlsx FILE | --sqlite FILE]",
     .summary = "one report: NAME and what it takes are below",
     .options = kReportOptions,
     .build = &BuildReport,
     .example = "rollbook report logons --minimum 100 --printer - | less"},
    {.name = "labels",
     .synopsis = "--from N --to N [--spacing N]\n"
                 "         [-p DEST | --csv | --json | --xlsx FILE | --sqlite FILE]",
     .summary = "mailing labels for the security levels --from N --to N",
     .options = kLabelsOptions,
     .build = &BuildLabels,
     .sheet_synopsis = "--from N --to N --sheet SHEET (--pdf FILE | -p lp:QUEUE)\n"
                       "         [--start-at N] [--outline]",
     .sheet_summary = "the same labels on a sheet of labels, as a PDF",
     .example = "rollbook labels --from 10 --to 99 --sheet 5160 --pdf labels.pdf"},
    {.name = "templates",
     .synopsis = "[--spacing N] [-p DEST]",
     .summary = "the two alignment templates",
     .options = kTemplatesOptions,
     .build = &BuildTemplates,
     .sheet_synopsis = "--sheet SHEET (--pdf FILE | -p lp:QUEUE)",
     .sheet_summary = "one page of the sheet's label edges, each numbered, as a PDF",
     .example = "rollbook templates --spacing 2 --printer /dev/usb/lp0"},
    {.name = "export",
     .synopsis = "[--csv | --json | --xlsx FILE | --sqlite FILE]",
     .summary = "every member with every field and the record number",
     .options = kExportOptions,
     .build = &BuildExport,
     .example = "rollbook export --json | jq -r .City | sort -u"},
    {.name = "sheets",
     .synopsis = "",
     .summary = "list the sheets of labels with their sizes",
     .options = {},
     .build = &BuildSheets,
     .example = "rollbook sheets"},
    {.name = "check",
     .synopsis = "",
     .summary = "read USERS.DAT whole and say what no member could have given: a partial\n"
                "      record at its end, control bytes in a text field, a count below 0;\n"
                "      status 0 when nothing is wrong, 1 when something is",
     .options = {},
     .build = &BuildCheck,
     .example = "rollbook -C /srv/bbs check || echo 'the board needs a look'"},
};

}  // namespace

// The span points into a constant array with static storage, so callers may keep it and pointers
// to its entries.
std::span<const CommandSpec> CommandTable() { return kCommands; }

// Builds the list from the report table at each call, so the messages of BuildReport name a new
// report without a change here.
std::string ReportNames() {
  std::string names;
  for (const ReportDefinition* report : ReportTable()) {
    if (!names.empty()) names += ", ";
    names += report->command;
  }
  return names;
}

}  // namespace rollbook
