/*
 * Builds the expected screens and reads back the printer output that the end-to-end tests compare.
 * Expected rows are kept in a vector indexed by screen row and joined into one text. The session
 * steps wait for a prompt before they send the next key, and the printer helpers work on raw
 * bytes, so CR LF line ends survive.
 */
#include "operator_steps.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "screen_parts/screen_header.h"

namespace rollbook::test_support {

namespace {

constexpr int kRows = 25;

// A printed date line; the date is its first group.
std::regex DateLine() {
  // The line end is part of the match, so a date line cut short or ended by a bare LF is neither
  // masked nor listed.
  return std::regex("Report Date (\\d\\d-\\d\\d-\\d{4}) at \\d\\d:\\d\\d:\\d\\d\r\n");
}

}  // namespace

Environment PrinterToFile() { return {{"ROLLBOOK_PRINTER", kPrinterFile}}; }

std::vector<std::string> ScreenRows(bool header) {
  std::vector<std::string> rows(kRows + 1);  // from 1; rows[0] stays unused
  if (header) {
    rows[2] = At(27, kMakerLine);
    rows[3] = At(27, kCopyrightLine);
    rows[5] = At(34, kShortTitle);
    rows[6] = At(39, kVersion);
  }
  return rows;
}

// Starts at row 1 and ends every row, the last one too, with a newline; `at` throws if `rows` has
// fewer than 26 entries.
std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += rows.at(static_cast<std::size_t>(row)) + '\n';
  return text;
}

std::vector<std::string> ReportMenuRows() {
  std::vector<std::string> rows = ScreenRows(true);
  const char* const items[] = {
      " 1. Print Report as ENTIRE User/Member List",
      " 2. Print Report by User/Member SECURITY LEVEL(s)",
      " 3. Print Report by User/Member CITY",
      " 4. Print Report by User/Member STATE",
      " 5. Print Report by User/Member ZIP CODE",
      " 6. Print Report by User/Member MESSAGES READ",
      " 7. Print Report by User/Member MESSAGES LEFT",
      " 8. Print Report by User/Member NUMBER OF LOGONS",
      " 9. Print Report by User/Member NUMBER OF UPLOADS",
      "10. Print Report by User/Member NUMBER OF DNLOADS",
      "11. Print Report by User/Member NUMBER OF LOST CARRIERS",
      "12. Print Report by User/Member NUMBER OF BULLETINS READ",
      "13. Return to Main Menu",
  };
  // The 13 items fill rows 8 to 20, leaving 21 and 22 empty above the prompt in row 23.
  int row = 8;
  for (const char* item : items) rows[static_cast<std::size_t>(row++)] = At(17, item);
  rows[23] = At(17, "Choose 1-13 >");
  return rows;
}

void AwaitRow(VtermSession& session, int row, std::string_view text) {
  // A failed wait returns from this function only, skipping the settle; a caller that must stop
  // has to check for the fatal failure itself.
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
  // A file that cannot be opened gives nullopt, which keeps "nothing printed yet" distinct from an
  // empty file.
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string MaskReportDates(std::string_view bytes) {
  const std::string replacement =
      "Report Date " + std::string(kDateMark) + " at " + std::string(kTimeMark) + "\r\n";
  // The replacement puts back the CR LF that the pattern consumed, so line ends still compare
  // exactly.
  return std::regex_replace(std::string(bytes), DateLine(), replacement);
}

std::vector<std::string> ReportDates(std::string_view bytes) {
  // The iterator and its matches point into this string, so the copy must outlive the loop.
  const std::string text(bytes);
  const std::regex date_line = DateLine();
  std::vector<std::string> dates;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), date_line);
       match != std::sregex_iterator(); ++match) {
    dates.push_back((*match)[1].str());
  }
  return dates;
}

}  // namespace rollbook::test_support
