/*
 * Steps an end-to-end test takes at the terminal, and readers for what the program printed.
 * PrinterToFile and PrinterBytes share one relative file name, looked up in the session's
 * directory. MaskReportDates and ReportDates share one pattern, so a line that is masked is also
 * one whose date is listed.
 */
#include "test_support/end_to_end/operator_steps.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace rollbook::test_support {

namespace {

// A printed date line; the date is its first group.
std::regex DateLine() {
  // The CR LF belongs to the match, so the replacement in MaskReportDates has to put it back.
  return std::regex("Report Date (\\d\\d-\\d\\d-\\d{4}) at \\d\\d:\\d\\d:\\d\\d\r\n");
}

}  // namespace

Environment PrinterToFile() { return {{"ROLLBOOK_PRINTER", kPrinterFile}}; }

void AwaitRow(VtermSession& session, int row, std::string_view text) {
  // A failed assertion leaves this function only; the caller's next statement still runs.
  ASSERT_TRUE(session.WaitForRow(row, text))
      << "row " << row << " never read \"" << text << "\"" << Framed(session.Text());
  session.Settle();
}

void QuitFromMainMenu(VtermSession& session) {
  AwaitRow(session, 21, At(25, "Choose 1-7 >"));
  session.SendKeys("7\r");
  AwaitRow(session, 12, At(30, "Thanks for using Ardolin!"));
  session.SendKeys(" ");
  ExpectExit(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
}

std::optional<std::string> PrinterBytes(const VtermSession& session) {
  std::ifstream file(session.directory() / kPrinterFile, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string MaskReportDates(std::string_view bytes) {
  const std::string replacement =
      "Report Date " + std::string(kDateMark) + " at " + std::string(kTimeMark) + "\r\n";
  return std::regex_replace(std::string(bytes), DateLine(), replacement);
}

std::vector<std::string> ReportDates(std::string_view bytes) {
  const std::string text(bytes);
  // The iterator keeps a pointer to the regex and its matches point into the text, so both need
  // names that outlive the loop.
  const std::regex date_line = DateLine();
  std::vector<std::string> dates;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), date_line);
       match != std::sregex_iterator(); ++match) {
    dates.push_back((*match)[1].str());
  }
  return dates;
}

}  // namespace rollbook::test_support
