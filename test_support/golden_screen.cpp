/*
 * Builds expected screens as text and compares them with what was shown. A screen starts as a
 * sparse list of rows, with rows and columns counted from 1. ScreenOf spreads the list over the
 * full height and trims each line, which gives the same form as VtermSession::Text, so the two can
 * be compared byte for byte. SameScreen makes that comparison and, on a mismatch, lists the
 * differing rows and frames the actual screen.
 */
#include "test_support/golden_screen.h"

#include <algorithm>

namespace rollbook::test_support {

namespace {

// A '\n' ends a line and does not open another: "a\n\nb\n" gives "a", "" and "b". The views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    // The last line may lack its '\n'; the min then keeps the prefix within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

std::string At(int column, std::string_view text) {
  // Column 25 gives 24 blanks. The column must be at least 1, since 0 would become a huge length
  // and make std::string throw.
  return std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text);
}

std::string ScreenOf(const GoldenRows& rows, int height) {
  std::vector<std::string> lines(static_cast<std::size_t>(height));
  // A row outside 1 to `height` throws through at(), and of two entries for the same row the later
  // one wins.
  for (const GoldenRow& row : rows) lines.at(static_cast<std::size_t>(row.row - 1)) = row.text;
  std::string screen;
  for (std::string& line : lines) {
    // Trimmed as the emulator's rows are: "Choose 1-7 > " with nothing typed is expected as
    // "Choose 1-7 >".
    line.erase(line.find_last_not_of(' ') + 1);
    screen += line + '\n';
  }
  return screen;
}

GoldenRows UnderHeader(const GoldenRows& rows) {
  GoldenRows all{
      {2, At(27, "Ardolin Software Development")},
      {3, At(27, "Copyright (C) 2026  All Rights Reserved")},
      {5, At(34, "ROLLBOOKMANAGER")},
      {6, At(39, "v1.0c")},
  };
  // The caller's rows come last, so in ScreenOf they would replace a header row of the same
  // number.
  all.insert(all.end(), rows.begin(), rows.end());
  return all;
}

GoldenRows TitleRows() {
  // These name lines stand three rows lower than UnderHeader's and the product line is worded
  // differently, so the header cannot be shared.
  return {
      {5, At(27, "Ardolin Software Development")},
      {6, At(27, "Copyright (C) 2026  All Rights Reserved")},
      {8, At(27, "THE GAP(R) BBS ROLLBOOKMANAGER")},
      {9, At(39, "v1.0c")},
      {11, At(18, "A GAP(R) BBS SysOp's User Data Report Generator")},
      {14, At(27, "The Replacement For DELVOREX")},
  };
}

GoldenRows MainMenuRows(std::string_view typed) {
  // The product line starts in column 26 here but in column 27 on the title; both columns are part
  // of the expected screens.
  return {
      {4, At(27, "Ardolin Software Development")},
      {5, At(27, "Copyright (C) 2026  All Rights Reserved")},
      {6, At(31, "by Marten R. Ellery")},
      {8, At(26, "THE GAP(R) BBS ROLLBOOKMANAGER")},
      {9, At(39, "v1.0c")},
      {11, At(25, "1. Print Report Menu")},
      {12, At(25, "2. Print Mailing Labels")},
      {13, At(25, "3. Instructions")},
      {14, At(25, "4. Want to make a small donation?")},
      {15, At(25, "5. Where to get the latest version?")},
      {16, At(25, "6. Disclaimers/Credits")},
      {17, At(25, "7. Quit")},
      {19, At(15, "GAP is a registered trademark of GAP Development Co.")},
      {21, At(25, "Choose 1-7 > " + std::string(typed))},
  };
}

GoldenRows ReportMenuRows(std::string_view typed) {
  // Numbers below 10 carry a leading blank, so the last digit of every choice falls in column 18.
  return UnderHeader({
      {8, At(17, " 1. Print Report as ENTIRE User/Member List")},
      {9, At(17, " 2. Print Report by User/Member SECURITY LEVEL(s)")},
      {10, At(17, " 3. Print Report by User/Member CITY")},
      {11, At(17, " 4. Print Report by User/Member STATE")},
      {12, At(17, " 5. Print Report by User/Member ZIP CODE")},
      {13, At(17, " 6. Print Report by User/Member MESSAGES READ")},
      {14, At(17, " 7. Print Report by User/Member MESSAGES LEFT")},
      {15, At(17, " 8. Print Report by User/Member NUMBER OF LOGONS")},
      {16, At(17, " 9. Print Report by User/Member NUMBER OF UPLOADS")},
      {17, At(17, "10. Print Report by User/Member NUMBER OF DNLOADS")},
      {18, At(17, "11. Print Report by User/Member NUMBER OF LOST CARRIERS")},
      {19, At(17, "12. Print Report by User/Member NUMBER OF BULLETINS READ")},
      {20, At(17, "13. Return to Main Menu")},
      {23, At(17, "Choose 1-13 > " + std::string(typed))},
  });
}

std::string_view InstructionsGolden() {
  // The line break right after the opening bracket is row 1, and the blank lines at the end fill
  // the screen up to 25 rows. Spacing inside the text is compared exactly, and a trailing blank
  // added here could never match a trimmed row.
  return R"(


       The GAP RollbookManager is very easy to use  and is virtually  self
       explanatory in its operation.  Choose the report you are interested
       in  and follow the prompts.  Some  reports allow you to specify the
       search parameters, and  some are TOTAL  database printouts i.e. #1.

       Remember to place your printer ON LINE prior to processing the data
       or you will generate an error that might cause you to exit the pro-
       gram prematurely.  There  is also a  short delay before the printer
       actually  starts printing, so please be patient.  The  program will
       actually return to the Print Menu before the printer starts.

       Remember,  you MUST have a copy of your most current USERS.DAT file
       in the same directory as this program.


                          < hit any key to continue >






)";
}

::testing::AssertionResult SameScreen(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::vector<std::string_view> want = Lines(expected);
  const std::vector<std::string_view> got = Lines(actual);
  auto result = ::testing::AssertionFailure();
  result << "the screens differ";
  for (std::size_t row = 0; row < std::max(want.size(), got.size()); ++row) {
    // The placeholder tells a missing row from a blank one when the heights differ.
    const std::string_view wanted = row < want.size() ? want[row] : "(no row)";
    const std::string_view shown = row < got.size() ? got[row] : "(no row)";
    if (wanted == shown) continue;
    // The padding is "row ", the digits and one blank: 6 for row 7, 7 for row 12. With "  actual"
    // as wide as "expected", the two bars line up.
    result << "\nrow " << row + 1 << " expected |" << wanted << "|\n"
           << std::string(std::to_string(row + 1).size() + 5, ' ') << "  actual |" << shown << "|";
  }
  // Lines gives the same rows for "a" and "a\n", so without this note such a mismatch would list
  // no difference at all.
  if (want.size() == got.size() && expected.ends_with('\n') != actual.ends_with('\n')) {
    result << "\n(one of them lacks the last line end)";
  }
  return result << "\nactual screen:" << Framed(actual);
}

std::string Framed(std::string_view text) {
  // The rule of 80 dashes is a gauge for the width; lines are neither padded nor cut, so a longer
  // one sticks out beyond it.
  std::string framed = "\n+" + std::string(80, '-') + "+\n";
  for (const std::string_view line : Lines(text)) framed += "|" + std::string(line) + "\n";
  return framed;
}

}  // namespace rollbook::test_support
