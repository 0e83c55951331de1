/*
 * Turns the words after the program name into a Command or a CommandError, without opening or
 * printing anything. ParseCommand picks a parser by the first word; that parser passes the rest to
 * ReadOptions with the options it allows and gets back a map of option to raw text. Further steps
 * convert and check those texts and fill the Command. The first problem ends the parse and only
 * its message is returned, so a half-filled Command never reaches the caller.
 */
#include "commands/command.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>

#include "base/cp437.h"
#include "base/utf8.h"

namespace rollbook {

namespace {

constexpr std::string_view kReport = "report";
constexpr std::string_view kLabels = "labels";
constexpr std::string_view kTemplates = "templates";

// The options a command takes, each at most once.
enum class Option { kMinimum, kFrom, kTo, kText, kSpacing, kPrinter, kCsv };

struct OptionName {
  Option option;
  std::string_view name;
  bool takes_value;
};

// Each Option needs a row here, since NameOf counts on finding one when it builds a message.
constexpr OptionName kOptions[] = {
    {Option::kMinimum, "--minimum", true}, {Option::kFrom, "--from", true},
    {Option::kTo, "--to", true},           {Option::kText, "--text", true},
    {Option::kSpacing, "--spacing", true}, {Option::kPrinter, "--printer", true},
    {Option::kCsv, "--csv", false},
};

using Options = std::map<Option, std::string>;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string_view NameOf(Option option) {
  return std::ranges::find(kOptions, option, &OptionName::option)->name;
}

// The options of `arguments`, each allowed by `allowed`; a CommandError for anything else.
std::variant<Options, CommandError> ReadOptions(std::span<const std::string_view> arguments,
                                                std::span<const Option> allowed,
                                                std::string_view command) {
  Options options;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    // Without an '=', find gives npos and the whole argument is the name. `--text=a=b` splits at
    // the first '=', giving the name --text and the value a=b.
    const std::string_view name = argument.substr(0, argument.find('='));
    const auto known = std::ranges::find(kOptions, name, &OptionName::name);
    // Unknown options and known ones that this command lacks get the same message, so `templates
    // --csv` answers "templates does not take '--csv'".
    if (known == std::end(kOptions) || std::ranges::find(allowed, known->option) == allowed.end()) {
      return CommandError{std::string(command) + " does not take " + Quoted(argument)};
    }
    if (options.contains(known->option)) {
      return CommandError{Quoted(name) + " is given twice"};
    }
    std::string value;
    // A shorter name means that an '=' was there. `--text=` therefore counts as given with an
    // empty value, where a bare `--text` at the end is refused.
    if (name.size() < argument.size()) {
      if (!known->takes_value) return CommandError{Quoted(name) + " takes no value"};
      value = argument.substr(name.size() + 1);
    } else if (known->takes_value) {
      if (at + 1 == arguments.size()) return CommandError{Quoted(name) + " needs a value"};
      // The next argument is taken whatever it looks like, so that `--from -5` works; the
      // increment keeps the loop from reading it again as an option.
      value = arguments[++at];
    }
    options.emplace(known->option, std::move(value));
  }
  return options;
}

// A whole number from -32768 to 32767 with nothing around it.
std::optional<std::int16_t> WholeNumber(std::string_view text) {
  // from_chars accepts a minus sign but no plus, so a leading plus is dropped to let +3 read as 3.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An error covers empty text and numbers that do not fit, such as 32768; the end test refuses
  // leftovers, as in 3x.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads the number of `option` into `value`; false after setting `error`.
bool ReadNumber(const Options& options, Option option, std::int16_t& value,
                std::optional<CommandError>& error) {
  // `at` throws when the option is absent, so callers test for it with contains first.
  const std::string& text = options.at(option);
  if (const auto number = WholeNumber(text)) {
    value = *number;
    return true;
  }
  error = CommandError{Quoted(NameOf(option)) + " takes a whole number from -32768 to 32767, not " +
                       Quoted(text)};
  return false;
}

// The search text in code page 437, the character set of the user file.
std::optional<std::string> Cp437Text(std::string_view utf8) {
  const auto characters = DecodeUtf8(utf8);
  if (!characters) return std::nullopt;
  std::string text;
  for (const char32_t character : *characters) {
    // One character outside the code page refuses the whole text, since dropping it would search
    // for something else. The result has one byte per character: é is two bytes in UTF-8 and one
    // here.
    const auto byte = UnicodeToCp437(character);
    if (!byte) return std::nullopt;
    text += static_cast<char>(*byte);
  }
  return text;
}

// Reads --from and --to into `range`, refusing a missing end and a --from above --to.
std::optional<CommandError> ReadRange(const Options& options, std::string_view command,
                                      LevelRange& range) {
  // Both ends are looked for before either number is read, so `--from x` alone is told that the
  // pair is needed, not that x is no number.
  for (const Option end : {Option::kFrom, Option::kTo}) {
    if (!options.contains(end)) {
      return CommandError{std::string(command) + " needs '--from N --to N'"};
    }
  }
  std::optional<CommandError> error;
  if (!ReadNumber(options, Option::kFrom, range.minimum, error)) return error;
  if (!ReadNumber(options, Option::kTo, range.maximum, error)) return error;
  if (range.minimum > range.maximum) {
    return CommandError{"'--from' " + std::to_string(range.minimum) + " is above '--to' " +
                        std::to_string(range.maximum)};
  }
  return std::nullopt;
}

std::optional<CommandError> ReadSpacing(const Options& options, Command& command) {
  if (!options.contains(Option::kSpacing)) return std::nullopt;
  std::optional<CommandError> error;
  if (!ReadNumber(options, Option::kSpacing, command.spacing.lines, error)) return error;
  // The limit comes from kMostLabelSpacing but the 6 in the message is typed out, so the two have
  // to change together.
  if (command.spacing.lines < 0 || command.spacing.lines > kMostLabelSpacing) {
    return CommandError{"'--spacing' takes 0 to 6, not " + Quoted(options.at(Option::kSpacing))};
  }
  return std::nullopt;
}

// Nothing is refused here: the printer text is stored as given, and --csv counts by its presence
// alone.
void ReadOutput(const Options& options, Command& command) {
  if (options.contains(Option::kPrinter)) command.printer = options.at(Option::kPrinter);
  if (options.contains(Option::kCsv)) command.table = TableForm{};
}

// What a report takes besides --printer and --csv.
std::span<const Option> CriterionOptions(CriterionKind kind) {
  // Static, because the returned spans point at these arrays after the function has ended.
  static constexpr Option kNone[] = {Option::kPrinter, Option::kCsv};
  static constexpr Option kRange[] = {Option::kFrom, Option::kTo, Option::kPrinter, Option::kCsv};
  static constexpr Option kMinimum[] = {Option::kMinimum, Option::kPrinter, Option::kCsv};
  static constexpr Option kText[] = {Option::kText, Option::kPrinter, Option::kCsv};
  switch (kind) {
    case CriterionKind::kConfirm:
      return kNone;
    case CriterionKind::kRange:
      return kRange;
    case CriterionKind::kMinimum:
      return kMinimum;
    case CriterionKind::kTextSearch:
      return kText;
  }
  return kNone;
}

// Expects command.report to be set already, since the kind of that report decides which options
// are needed.
std::optional<CommandError> ReadCriterion(const Options& options, const std::string& name,
                                          Command& command) {
  const ReportDefinition& report = *command.report;
  std::optional<CommandError> error;
  switch (report.kind) {
    case CriterionKind::kConfirm:
      // The answer that the complete list's prompt runs the report with.
      command.criterion.minimum = 1;
      return std::nullopt;
    case CriterionKind::kRange: {
      LevelRange range;
      if (auto refused = ReadRange(options, name, range)) return refused;
      command.criterion.minimum = range.minimum;
      command.criterion.maximum = range.maximum;
      return std::nullopt;
    }
    case CriterionKind::kMinimum:
      if (!options.contains(Option::kMinimum)) return CommandError{name + " needs '--minimum N'"};
      // The returned bool can be ignored: `error` stays empty on success, and returning it says
      // the same.
      ReadNumber(options, Option::kMinimum, command.criterion.minimum, error);
      return error;
    case CriterionKind::kTextSearch: {
      if (!options.contains(Option::kText)) return CommandError{name + " needs '--text TEXT'"};
      const auto text = Cp437Text(options.at(Option::kText));
      if (!text) {
        return CommandError{"'--text' " + Quoted(options.at(Option::kText)) +
                            " is not text that code page 437 holds"};
      }
      command.criterion = SearchCriterion(report, *text);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string ReportNames() {
  std::string names;
  for (const ReportDefinition* report : ReportTable()) {
    if (!names.empty()) names += ", ";
    names += report->command;
  }
  return names;
}

std::variant<Command, CommandError> ParseReport(std::span<const std::string_view> arguments) {
  // An option in the name's place, as in `report --minimum 3`, gets the list of names instead of
  // being called an unknown report.
  if (arguments.empty() || arguments.front().starts_with("--")) {
    return CommandError{"report needs the name of a report: " + ReportNames()};
  }
  Command command;
  // The iterator from this call is compared with the end from another one, so ReportTable has to
  // give a view of the same storage each time.
  const auto chosen =
      std::ranges::find(ReportTable(), arguments.front(), &ReportDefinition::command);
  if (chosen == ReportTable().end()) {
    return CommandError{"unknown report " + Quoted(arguments.front()) +
                        " (the reports: " + ReportNames() + ")"};
  }
  command.report = *chosen;
  const std::string name = "report " + std::string(command.report->command);
  // The kind of report decides what is allowed, so `report logons --text x` stops here with
  // "report logons does not take '--text'".
  auto options = ReadOptions(arguments.subspan(1), CriterionOptions(command.report->kind), name);
  if (auto* error = std::get_if<CommandError>(&options)) return *error;
  if (auto error = ReadCriterion(std::get<Options>(options), name, command)) return *error;
  ReadOutput(std::get<Options>(options), command);
  return command;
}

std::variant<Command, CommandError> ParseLabels(std::span<const std::string_view> arguments) {
  static constexpr Option kAllowed[] = {Option::kFrom, Option::kTo, Option::kSpacing,
                                        Option::kPrinter, Option::kCsv};
  auto options = ReadOptions(arguments, kAllowed, kLabels);
  if (auto* error = std::get_if<CommandError>(&options)) return *error;
  Command command;
  // ParseReport sets no kind and relies on the one a new Command starts with; here it has to be
  // set.
  command.kind = Command::Kind::kLabels;
  if (auto error = ReadRange(std::get<Options>(options), kLabels, command.range)) return *error;
  if (auto error = ReadSpacing(std::get<Options>(options), command)) return *error;
  ReadOutput(std::get<Options>(options), command);
  return command;
}

std::variant<Command, CommandError> ParseTemplates(std::span<const std::string_view> arguments) {
  static constexpr Option kAllowed[] = {Option::kSpacing, Option::kPrinter};
  auto options = ReadOptions(arguments, kAllowed, kTemplates);
  if (auto* error = std::get_if<CommandError>(&options)) return *error;
  Command command;
  command.kind = Command::Kind::kTemplates;
  if (auto error = ReadSpacing(std::get<Options>(options), command)) return *error;
  ReadOutput(std::get<Options>(options), command);
  return command;
}

}  // namespace

bool IsCommand(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return false;
  const std::string_view first = arguments.front();
  return first == kReport || first == kLabels || first == kTemplates;
}

// Call only after IsCommand has said yes: an empty list has no front, and any word but report and
// labels is parsed as templates. A new command word therefore needs a branch here as well as a
// place in IsCommand.
std::variant<Command, CommandError> ParseCommand(std::span<const std::string_view> arguments) {
  const std::string_view first = arguments.front();
  const auto rest = arguments.subspan(1);
  if (first == kReport) return ParseReport(rest);
  if (first == kLabels) return ParseLabels(rest);
  return ParseTemplates(rest);
}

}  // namespace rollbook
