#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "userfile/member_fields.h"
#include "userfile/user_record.h"

namespace rollbook {

// How a report asks for its criterion and picks its members.
enum class CriterionKind {
  kConfirm,     // one number prompt, 0 aborts; every member is listed
  kRange,       // a minimum and a maximum; minimum <= counter <= maximum
  kMinimum,     // one minimum; counter >= minimum
  kTextSearch,  // one text; the first characters of a field equal it
};

// Reads one counter of a record, widened to 32 bits with its sign. Comparing a 16-bit answer
// with a widened 16-bit field gives the same result as a 16-bit comparison.
using CounterReader = std::int32_t (*)(const UserRecord& record);

// The letter case a text search folds: a to z upper-cased, every other byte as it is.
constexpr char FoldSearchCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The key of a text search: the first `length` bytes of `field`, upper-cased (a to z only)
// on both sides when `fold_case` is set.
struct SearchKey {
  UserRecord::Field field{};
  std::size_t length = 0;
  bool fold_case = false;
};

// One item of a member line: a text field at its full width, a counter in the number format,
// or a literal text. A field or a counter names its column, the field it shows.
struct LineItem {
  enum class Kind { kField, kNumber, kLiteral };
  Kind kind = Kind::kLiteral;
  UserRecord::Field field{};
  CounterReader number = nullptr;
  std::string_view literal;
  const MemberField* column = nullptr;
};

// One printed report as data: everything that differs from one report to the next.
struct ReportDefinition {
  std::string_view name{};         // the report's name, e.g. "LogonsReport"
  std::string_view menu_choice{};  // the report menu's choice text
  std::string_view menu_line{};    // the line of the report menu
  std::string_view command{};      // the report's name on the command line, e.g. "logons"
  CriterionKind kind = CriterionKind::kConfirm;
  std::string_view prompt{};                // the first (or only) prompt
  std::string_view second_prompt{};         // the maximum of a range
  std::array<std::string_view, 2> notes{};  // note lines above the prompt, if any
  std::string_view title{};         // the title text; the criterion follows it on the printed line
  std::string_view legend{};        // the printed line naming the columns
  CounterReader counter = nullptr;  // what a range or a minimum is tested against
  SearchKey search{};               // what a text search compares
  std::span<const LineItem> member_line{};
};

extern const ReportDefinition kCompleteListReport;
extern const ReportDefinition kSecurityLevelReport;
extern const ReportDefinition kCityReport;
extern const ReportDefinition kStateReport;
extern const ReportDefinition kZipCodeReport;
extern const ReportDefinition kMessagesReadReport;
extern const ReportDefinition kMessagesLeftReport;
extern const ReportDefinition kLogonsReport;
extern const ReportDefinition kUploadsReport;
extern const ReportDefinition kDownloadsReport;
extern const ReportDefinition kLostCarriersReport;
extern const ReportDefinition kBulletinsReadReport;

// The twelve reports in the order of the report menu.
std::span<const ReportDefinition* const> ReportTable();

}  // namespace rollbook
