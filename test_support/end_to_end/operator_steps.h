#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"

namespace rollbook::test_support {

// The printer file of a session, named relative to its directory.
inline constexpr const char* kPrinterFile = "printer.out";

// The environment of a program that prints to kPrinterFile.
Environment PrinterToFile();

// Waits until row `row` reads `text` and the program has gone quiet, then fails the test
// (fatally) if it never did.
void AwaitRow(VtermSession& session, int row, std::string_view text);

// Chooses 7 at the main menu and cuts the farewell short; the program must end with status 0
// and leave the terminal as it found it.
void QuitFromMainMenu(VtermSession& session);

// The bytes of the session's printer file; nullopt when there is none.
std::optional<std::string> PrinterBytes(const VtermSession& session);

// Every "Report Date MM-DD-YYYY at HH:MM:SS" line of `bytes` with the date and time replaced
// by kDateMark and kTimeMark; a line of another form stays as it is.
inline constexpr std::string_view kDateMark = "<date>";
inline constexpr std::string_view kTimeMark = "<time>";
std::string MaskReportDates(std::string_view bytes);
// The dates of the "Report Date" lines of `bytes`, in order.
std::vector<std::string> ReportDates(std::string_view bytes);

}  // namespace rollbook::test_support
