#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"
#include "reports/report_table.h"
#include "userfile/user_file_reader.h"
#include "userfile/user_record.h"

namespace rollbook {

// The first line of every printed report.
inline constexpr std::string_view kReportBanner =
    "Ardolin RollbookManager Copyright (C) 2026 Ardolin.";

// One item of a printed title line: a text, or a number in the number format.
using TitleItem = std::variant<std::string, std::int64_t>;

// The six header lines of a report on the printer, each its own printer statement: banner,
// rule, the title items on one line, the legend, the date line and an empty line.
void ReportHeader(Console& console, std::span<const TitleItem> title, std::string_view legend);

// Prints one member's line as one printer statement; the last item ends the line.
void MemberLine(Console& console, std::span<const LineItem> items, const UserRecord& record);

// The answers of one run: one number (a minimum, or the complete list's confirmation), two (a
// range), or a search text, upper-cased already where the report folds case.
struct ReportCriterion {
  std::int16_t minimum = 0;
  std::int16_t maximum = 0;
  std::string text;
};

// The criterion of a text search for `text` as typed.
ReportCriterion SearchCriterion(const ReportDefinition& report, std::string_view text);

// The report's selection rule for one member.
bool Selected(const ReportDefinition& report, const ReportCriterion& criterion,
              const UserRecord& record);

// One pass over the user file: `action` for every selected member, in file order.
void ForEachSelected(UserFileReader& reader, const ReportDefinition& report,
                     const ReportCriterion& criterion,
                     const std::function<void(const UserRecord&)>& action);

// The printed part of a report as one run of printing: the header and the selected members'
// lines. The menus and the command line print a report through this alone.
void PrintReport(Console& console, UserFileReader& reader, const ReportDefinition& report,
                 const ReportCriterion& criterion);

// One whole report: the prompt screen, the notice and key wait, the header, one pass over the
// user file printing the selected members, then back to the caller. Printer and file failures
// are not caught here.
void ReportRun(Console& console, const std::filesystem::path& user_file,
               const ReportDefinition& report);

}  // namespace rollbook
