#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"
#include "reports/report_table.h"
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

// One whole report: the prompt screen, the notice and key wait, the header, one pass over the
// user file printing the selected members, then back to the caller. Printer and file failures
// are not caught here.
void ReportRun(Console& console, const std::filesystem::path& user_file,
               const ReportDefinition& report);

}  // namespace rollbook
