#include "reports/report_run.h"

#include <functional>
#include <optional>
#include <vector>

#include "console/clock.h"
#include "console/hit_any_key.h"
#include "console/whole_lines.h"
#include "title_block/title_block.h"
#include "userfile/user_file_reader.h"

namespace rollbook {

namespace {

// The line under the banner, as long as it.
constexpr std::string_view kReportRule = "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";
static_assert(kReportBanner.size() == 51 && kReportRule.size() == 51);

constexpr std::string_view kAbortLine = "(Enter 0 to quit at any prompt)";
constexpr std::string_view kAbortText = "0";
constexpr std::string_view kMaximumError = "ERROR IN MAXIMUM ENTRY";
constexpr int kMaximumErrorSeconds = 4;

constexpr char FoldCase(char c) { return FoldSearchCase(c); }

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

// Whether the record's key bytes, compared where they lie, equal the criterion's text (which
// was folded already when the search folds case). Byte by byte, without a call: the first byte
// differs for most members.
bool KeyEquals(std::string_view key, std::string_view text, bool fold_case) {
  if (key.size() != text.size()) return false;
  for (std::size_t at = 0; at < key.size(); ++at) {
    if ((fold_case ? FoldCase(key[at]) : key[at]) != text[at]) return false;
  }
  return true;
}

void ShowPromptLines(Console& console, const ReportDefinition& report) {
  if (report.kind != CriterionKind::kConfirm) console.PrintText(kAbortLine);
  if (report.notes[0].empty()) return;
  for (const std::string_view note : report.notes) console.PrintText(note);
  console.PrintText("");
}

// Asks for the criterion; nullopt when the operator aborts or the answers are refused.
std::optional<ReportCriterion> AskCriterion(Console& console, const ReportDefinition& report) {
  ReportCriterion criterion;
  if (report.kind == CriterionKind::kTextSearch) {
    const std::string text = console.PromptText(report.prompt);
    if (text == kAbortText) return std::nullopt;
    return SearchCriterion(report, text);
  }
  criterion.minimum = console.PromptInteger(report.prompt);
  if (criterion.minimum == 0) return std::nullopt;
  if (report.kind != CriterionKind::kRange) return criterion;
  criterion.maximum = console.PromptInteger(report.second_prompt);
  if (criterion.maximum == 0) return std::nullopt;
  if (criterion.minimum > criterion.maximum) {
    console.PrintText(kMaximumError);
    console.Pause(kMaximumErrorSeconds);
    return std::nullopt;
  }
  return criterion;
}

std::vector<TitleItem> TitleLine(const ReportDefinition& report, const ReportCriterion& criterion) {
  switch (report.kind) {
    case CriterionKind::kConfirm:
      return {std::string(report.title)};
    case CriterionKind::kRange:
      return {std::string(report.title), criterion.minimum, std::string("to"), criterion.maximum};
    case CriterionKind::kMinimum:
      return {std::string(report.title), criterion.minimum};
    case CriterionKind::kTextSearch:
      return {std::string(report.title) + criterion.text};
  }
  return {};
}

// The screen lines that tell the operator to get the printer ready.
void PrinterNotice(Console& console) {
  console.PrintText("");
  console.PrintText("Place your PRINTER ON LINE.  Data will be processed approximately");
  console.PrintText("3-10 seconds AFTER returning to the MENU,  so please be  patient!");
}

}  // namespace

ReportCriterion SearchCriterion(const ReportDefinition& report, std::string_view text) {
  ReportCriterion criterion;
  criterion.text = report.search.fold_case ? FoldCase(text) : std::string(text);
  return criterion;
}

namespace {

// The selection rules, one a kind of criterion: Selected asks the one of its report, and a pass
// runs its loop with the rule chosen once, so that the rule is inline in the loop.
struct SelectAll {
  bool operator()(const UserRecord&) const { return true; }
};

struct SelectRange {
  CounterReader counter;
  std::int32_t minimum;
  std::int32_t maximum;
  bool operator()(const UserRecord& record) const {
    const std::int32_t value = counter(record);
    return minimum <= value && value <= maximum;
  }
};

struct SelectMinimum {
  CounterReader counter;
  std::int32_t minimum;
  bool operator()(const UserRecord& record) const { return counter(record) >= minimum; }
};

struct SelectText {
  SearchKey search;
  std::string_view text;
  bool operator()(const UserRecord& record) const {
    const std::string_view key = record.Text(search.field).substr(0, search.length);
    return KeyEquals(key, text, search.fold_case);
  }
};

// Calls `visit` with the report's selection rule.
template <typename Visit>
decltype(auto) WithRule(const ReportDefinition& report, const ReportCriterion& criterion,
                        Visit&& visit) {
  switch (report.kind) {
    case CriterionKind::kRange:
      return visit(SelectRange{report.counter, criterion.minimum, criterion.maximum});
    case CriterionKind::kMinimum:
      return visit(SelectMinimum{report.counter, criterion.minimum});
    case CriterionKind::kTextSearch:
      return visit(SelectText{report.search, criterion.text});
    case CriterionKind::kConfirm:
      break;
  }
  return visit(SelectAll{});
}

}  // namespace

bool Selected(const ReportDefinition& report, const ReportCriterion& criterion,
              const UserRecord& record) {
  return WithRule(report, criterion, [&record](const auto& selected) { return selected(record); });
}

void ForEachSelected(UserFileReader& reader, const ReportDefinition& report,
                     const ReportCriterion& criterion,
                     const std::function<void(const UserRecord&)>& action) {
  reader.Open();
  WithRule(report, criterion, [&](const auto& selected) {
    while (const UserRecord* record = reader.NextInPlace()) {
      if (selected(*record)) action(*record);
    }
  });
  reader.Close();
}

void ReportHeader(Console& console, std::span<const TitleItem> title, std::string_view legend) {
  PrinterLine(console, kReportBanner);
  PrinterLine(console, kReportRule);
  console.ToPrinter();
  for (std::size_t at = 0; at < title.size(); ++at) {
    const Ending ending = at + 1 == title.size() ? Ending::kNewLine : Ending::kKeepLine;
    if (const auto* text = std::get_if<std::string>(&title[at])) {
      console.PrintText(*text, ending);
    } else {
      console.PrintNumber(std::get<std::int64_t>(title[at]), ending);
    }
  }
  PrinterLine(console, legend);
  // One reading of the clock, so that a report started across midnight cannot pair the old
  // date with the new day's time.
  const LocalTime now = console.clock().Now();
  console.ToPrinter();
  console.PrintText("Report Date ", Ending::kKeepLine);
  console.PrintText(DateText(now), Ending::kKeepLine);
  console.PrintText(" at ", Ending::kKeepLine);
  console.PrintText(TimeText(now));
  PrinterLine(console, "");
}

void MemberLine(Console& console, std::span<const LineItem> items, const UserRecord& record) {
  console.ToPrinter();
  for (std::size_t at = 0; at < items.size(); ++at) {
    const LineItem& item = items[at];
    const Ending ending = at + 1 == items.size() ? Ending::kNewLine : Ending::kKeepLine;
    switch (item.kind) {
      case LineItem::Kind::kField:
        console.PrintText(record.Text(item.field), ending);
        break;
      case LineItem::Kind::kNumber:
        console.PrintNumber(item.number(record), ending);
        break;
      case LineItem::Kind::kLiteral:
        console.PrintText(item.literal, ending);
        break;
    }
  }
}

void PrintReport(Console& console, UserFileReader& reader, const ReportDefinition& report,
                 const ReportCriterion& criterion) {
  const std::vector<TitleItem> title = TitleLine(report, criterion);
  console.BeginPrinterRun(report.name);
  ReportHeader(console, title, report.legend);
  reader.set_block_check([&console] { console.CheckSignal(); });
  ForEachSelected(reader, report, criterion, [&](const UserRecord& record) {
    MemberLine(console, report.member_line, record);
  });
  // A print spooler ends its job here, so each report comes out as soon as it is done.
  console.EndPrinterRun();
}

void ReportRun(Console& console, const std::filesystem::path& user_file,
               const ReportDefinition& report) {
  ScreenHeader(console);
  ShowPromptLines(console, report);
  const std::optional<ReportCriterion> criterion = AskCriterion(console, report);
  if (!criterion) return;
  PrinterNotice(console);
  HitAnyKey(console);
  UserFileReader reader(user_file);
  PrintReport(console, reader, report, *criterion);
}

}  // namespace rollbook
