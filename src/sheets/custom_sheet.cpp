#include "sheets/custom_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace rollbook {

namespace {

constexpr std::string_view kLead = "custom sheet: ";
constexpr int kMostAcrossOrDown = 100;
// Rounding in the sums of many pitches is forgiven up to this much of a point.
constexpr double kTolerance = 0.01;
// What a printer takes: a page of at most 100 inches a side, a label of at least a tenth of
// an inch a side (in points).
constexpr double kLongestPageSide = 100 * 72;
constexpr double kShortestLabelSide = 0.1 * 72;

enum class Setting { kPage, kGrid, kLabel, kTop, kLeft, kPitch };

struct SettingName {
  Setting setting;
  std::string_view key;
};

constexpr SettingName kSettings[] = {
    {Setting::kPage, "page"}, {Setting::kGrid, "grid"}, {Setting::kLabel, "label"},
    {Setting::kTop, "top"},   {Setting::kLeft, "left"}, {Setting::kPitch, "pitch"},
};

constexpr PageSize kPages[] = {kUsLetter, kA4};

struct UnitName {
  std::string_view name;
  LengthUnit unit;
};

constexpr UnitName kUnits[] = {
    {"in", LengthUnit::kInch}, {"mm", LengthUnit::kMillimetre}, {"pt", LengthUnit::kPoint}};

using Settings = std::map<Setting, std::string_view>;

// "'text'", its control bytes written as \n, \e or \xNN: a refusal stays one line.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\n') {
      quoted += "\\n";
    } else if (byte == '\x1b') {
      quoted += "\\e";
    } else if (value < 0x20 || value == 0x7f) {
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      quoted += "\\x";
      quoted += kDigits[value >> 4];
      quoted += kDigits[value & 0xF];
    } else {
      quoted += byte;
    }
  }
  return quoted + "'";
}

// The result of the search is used unchecked, so every value of Setting needs its row in
// kSettings.
std::string_view KeyOf(Setting setting) {
  return std::ranges::find(kSettings, setting, &SettingName::setting)->key;
}

std::string Keys() {
  std::string keys;
  for (const SettingName& name : kSettings) {
    if (!keys.empty()) keys += ", ";
    keys += name.key;
  }
  return keys;
}

// Returns the values by setting, still unread, or the refusal as text. On success page, grid and
// label are present, which lets the callers use at() for them without a check.
std::variant<Settings, std::string> ReadSettings(std::string_view description) {
  Settings settings;
  // Every item between commas counts, an empty one too; only an empty description has none.
  bool more = !description.empty();
  while (more) {
    // When no comma is left, substr takes the whole rest and the loop ends after this item. The
    // text grid=3x10, with its trailing comma gives a second, empty item, which is refused for
    // having no equals sign.
    const std::size_t comma = description.find(',');
    const std::string_view item = description.substr(0, comma);
    more = comma != std::string_view::npos;
    description.remove_prefix(more ? comma + 1 : description.size());
    // Only the first equals sign divides the item; a later one stays in the value and is left to
    // that value's own reader.
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) return Quoted(item) + " is not KEY=VALUE";
    const std::string_view key = item.substr(0, equals);
    const auto known = std::ranges::find(kSettings, key, &SettingName::key);
    if (known == std::end(kSettings)) {
      return "unknown setting " + Quoted(key) + " (the settings: " + Keys() + ")";
    }
    // emplace leaves an existing entry alone and reports it, so a repeated key is refused rather
    // than the last one winning.
    if (!settings.emplace(known->setting, item.substr(equals + 1)).second) {
      return Quoted(key) + " is given twice";
    }
  }
  for (const Setting needed : {Setting::kPage, Setting::kGrid, Setting::kLabel}) {
    if (!settings.contains(needed)) return Quoted(KeyOf(needed)) + " is missing";
  }
  return settings;
}

// A number of digits with at most one decimal point, and nothing else.
std::optional<double> PlainNumber(std::string_view text) {
  // from_chars alone would accept a minus sign, inf and nan; this check keeps them out, so a
  // number read here is never negative.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // For 1.2.3 the conversion stops at the second point, and the comparison with the end of the
  // text refuses it.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The unit `text` ends with, taken off it.
std::optional<LengthUnit> TakeUnit(std::string_view& text) {
  // The text is shortened only when a unit matches; otherwise it stays as it was for the caller to
  // read.
  for (const UnitName& unit : kUnits) {
    if (text.ends_with(unit.name)) {
      text.remove_suffix(unit.name.size());
      return unit.unit;
    }
  }
  return std::nullopt;
}

// A length in points; `unit_of_pair` serves when the text has no unit of its own.
std::optional<double> Length(std::string_view text,
                             std::optional<LengthUnit> unit_of_pair = std::nullopt) {
  std::optional<LengthUnit> unit = TakeUnit(text);
  // A unit of its own goes first, so in 2inx38mm the width stays in inches.
  if (!unit) unit = unit_of_pair;
  const auto number = PlainNumber(text);
  if (!unit || !number) return std::nullopt;
  return Points(*number, *unit);
}

// "WxH": two lengths in points, the unit after the second one serving the first too.
std::optional<std::pair<double, double>> LengthPair(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  std::string_view second = text.substr(x + 1);
  // Read before either length, because the first may depend on it: 63.5x38.1mm gives mm here and
  // leaves 38.1, and both numbers are then taken as millimetres. With no unit in 10x5, both
  // lengths are refused.
  const auto unit = TakeUnit(second);
  const auto first_length = Length(text.substr(0, x), unit);
  const auto second_length = Length(second, unit);
  if (!first_length || !second_length) return std::nullopt;
  return std::pair{*first_length, *second_length};
}

std::optional<int> Count(std::string_view text) {
  int value = 0;
  // from_chars takes no leading space or plus sign and reports a number too large for int as an
  // error. Comparing the end refuses trailing text, so 10x2 is not read as 10.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kMostAcrossOrDown) {
    return std::nullopt;
  }
  return value;
}

std::string Wrong(Setting setting, std::string_view takes, std::string_view value) {
  return Quoted(KeyOf(setting)) + " takes " + std::string(takes) + ", not " + Quoted(value);
}

constexpr std::string_view kPairForm = "WIDTHxHEIGHT with a unit (in, mm or pt) as 63.5x38.1mm";

std::optional<std::string> ReadPage(std::string_view value, Sheet& sheet) {
  const auto known = std::ranges::find(kPages, value, &PageSize::key);
  if (known != std::end(kPages)) {
    sheet.page = {known->key, known->name, LengthUnit::kPoint, Points(known->width, known->unit),
                  Points(known->height, known->unit)};
    return std::nullopt;
  }
  const auto size = LengthPair(value);
  if (!size || size->first <= 0 || size->second <= 0 || size->first > kLongestPageSide ||
      size->second > kLongestPageSide) {
    return Wrong(Setting::kPage,
                 "letter, a4 or " + std::string(kPairForm) + ", at most 100in a side", value);
  }
  sheet.page = {"custom", "custom", LengthUnit::kPoint, size->first, size->second};
  return std::nullopt;
}

std::optional<std::string> ReadGrid(std::string_view value, Sheet& sheet) {
  const std::size_t x = value.find('x');
  // Without an x this takes the whole value, but down is then empty and the grid is refused all
  // the same.
  const auto across = Count(value.substr(0, x));
  const auto down = x == std::string_view::npos ? std::nullopt : Count(value.substr(x + 1));
  if (!across || !down) {
    return Wrong(Setting::kGrid, "ACROSSxDOWN, whole numbers from 1 to 100, as 3x10", value);
  }
  sheet.across = *across;
  sheet.down = *down;
  return std::nullopt;
}

std::optional<std::string> ReadMeasures(const Settings& settings, Sheet& sheet) {
  const std::string_view label = settings.at(Setting::kLabel);
  const auto size = LengthPair(label);
  if (!size || size->first < kShortestLabelSide || size->second < kShortestLabelSide) {
    return Wrong(Setting::kLabel, std::string(kPairForm) + ", at least 0.1in a side", label);
  }
  sheet.label_width = size->first;
  sheet.label_height = size->second;
  for (const auto& [setting, measure] :
       {std::pair{Setting::kTop, &sheet.top}, std::pair{Setting::kLeft, &sheet.left}}) {
    if (!settings.contains(setting)) continue;
    const auto length = Length(settings.at(setting));
    if (!length) {
      return Wrong(setting, "a length with a unit (in, mm or pt) as 0.5in", settings.at(setting));
    }
    *measure = *length;
  }
  sheet.pitch_across = sheet.label_width;
  sheet.pitch_down = sheet.label_height;
  if (settings.contains(Setting::kPitch)) {
    const auto pitch = LengthPair(settings.at(Setting::kPitch));
    if (!pitch)
      return Wrong(Setting::kPitch, "ACROSSxDOWN lengths as 66.04x38.1mm",
                   settings.at(Setting::kPitch));
    sheet.pitch_across = pitch->first;
    sheet.pitch_down = pitch->second;
  }
  return std::nullopt;
}

// The labels lie on the page, each beside the next.
std::optional<std::string> CheckLayout(const Sheet& sheet) {
  // The pitch matters only where there is a second label. For a label 180 points wide a pitch of
  // 179.995 passes, as 180.005 is not less than 180, while 179.98 is refused.
  if (sheet.across > 1 && sheet.pitch_across + kTolerance < sheet.label_width) {
    return "the labels overlap: 'pitch' across is less than the label's width";
  }
  if (sheet.down > 1 && sheet.pitch_down + kTolerance < sheet.label_height) {
    return "the labels overlap: 'pitch' down is less than the label's height";
  }
  // Margins and pitches cannot be negative, since PlainNumber takes no sign, so the last cell
  // reaches furthest right and down and stands for all the others.
  const Rectangle last = CellRectangle(sheet, CellCount(sheet) - 1);
  const Rectangle page = PageRectangle(sheet);
  if (last.x + last.width > page.width + kTolerance) {
    return "the labels reach past the page's right edge";
  }
  if (last.y + last.height > page.height + kTolerance) {
    return "the labels reach past the page's bottom edge";
  }
  return std::nullopt;
}

}  // namespace

std::variant<Sheet, std::string> ParseCustomSheet(std::string_view description) {
  auto read = ReadSettings(description);
  // The lead is added here and at the end, so the readers' messages go without it.
  if (auto* refusal = std::get_if<std::string>(&read)) return std::string(kLead) + *refusal;
  const Settings& settings = std::get<Settings>(read);
  Sheet sheet;
  sheet.name = "custom";
  sheet.unit = LengthUnit::kPoint;
  std::optional<std::string> refusal = ReadPage(settings.at(Setting::kPage), sheet);
  if (!refusal) refusal = ReadGrid(settings.at(Setting::kGrid), sheet);
  if (!refusal) refusal = ReadMeasures(settings, sheet);
  if (!refusal) refusal = CheckLayout(sheet);
  if (refusal) return std::string(kLead) + *refusal;
  return sheet;
}

}  // namespace rollbook
