/*
 * Prints labels and the alignment page into a memory printer and has poppler read the PDF back, so
 * that words are checked by where they stand on the page. A word counts for the cell whose
 * rectangle holds it, and the text of each cell is compared with the label lines of the member
 * expected there. Two further tests check that a missing user file opens no output and that the
 * sheet list does not need that file.
 */
#include "commands/sheet_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "commands/run_command.h"
#include "labels/label_text.h"
#include "sheets/sheet_table.h"
#include "test_support/fake_console.h"
#include "test_support/linked_outputs.h"
#include "test_support/pdf_reading.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using test_support::MemoryPrinterOpener;
using test_support::TempFolder;
using test_support::TempUserFile;

// Skips its tests where the poppler tools are missing; the sheet list test does not use this
// fixture and runs there too.
class SheetRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::HavePopplerTools()) GTEST_SKIP() << "poppler-utils is not installed";
  }

  // The PDF the opener took, as a file for poppler to read.
  std::string Pdf(const MemoryPrinterOpener& printer) {
    const std::string path = folder_ / "taken.pdf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before poppler opens it.
    std::ofstream(path, std::ios::binary) << printer.bytes();
    return path;
  }

  TempFolder folder_;
};

// Gives back the builder, not a finished record, so that a test can still change single fields, as
// it does for the member from Connecticut.
RecordBuilder Member(std::string_view first, std::string_view last, std::int16_t level) {
  RecordBuilder record;
  record.FirstName(first)
      .LastName(last)
      .StreetAddress(std::string(last) + " Road 4")
      .City("Millbrook Falls Township")
      .State("Oregon")
      .ZipCode("97999-1234")
      .SecurityLevel(level);
  return record;
}

// The words of a page in reading order within each cell, one text per cell.
std::map<int, std::string> CellTexts(const test_support::PdfPage& page, const Sheet& sheet) {
  // A cell without words gets no entry, so comparing whole maps also shows that no other cell
  // holds a word.
  std::map<int, std::string> texts;
  for (const auto& word : page.words) {
    for (int cell = 0; cell < CellCount(sheet); ++cell) {
      const Rectangle box = CellRectangle(sheet, cell);
      // The whole word must lie within the cell. One that crosses an edge belongs to no cell and
      // is then missing from the compared text.
      if (word.x_min >= box.x && word.x_max <= box.x + box.width && word.y_min >= box.y &&
          word.y_max <= box.y + box.height) {
        std::string& text = texts[cell];
        text += (text.empty() ? "" : " ") + word.text;
      }
    }
  }
  return texts;
}

std::string Joined(const std::array<std::string, 3>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Empty lines are skipped and the others joined by one blank, the way CellTexts joins words,
    // so that the two texts can be equal.
    if (line.empty()) continue;
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// The members the label run prints, in its order, each in the next cell: levels 10 to 20 of a
// file that holds others before, between and after them.
TEST_F(SheetRunTest, TheLabelRunsMembersInItsOrderOneACell) {
  // Levels 10 and 20 are the ends of the range and both count; 9, 21 and -10 fall outside. That
  // leaves records 1, 2, 4 and 6. The bytes \x89 and \x81 are expected on the page as ë and ü.
  const std::vector<RecordBuilder> records{
      Member("Zed", "Outside", 9),
      Member("Ann", "Lee", 10),
      Member("Bob", "Ray", 20),
      Member("Cy", "Out", 21),
      Member("Zo\x89", "M\x81ller", 15),
      Member("Dee", "Fox", -10),
      Member("Eve", "Kay", 12).State("Connecticut").ZipCode("06103-4321")};
  const TempUserFile user_file(UserFileBytes(records));
  UserFileReader reader(user_file.path());
  MemoryPrinterOpener printer;
  const Sheet sheet = std::get<Sheet>(ChooseSheet("5161"));
  // The layout counts cells from 1 and CellTexts from 0, so a start at cell 2 puts the first label
  // under key 1.
  PrintLabelSheets(reader, {10, 20}, sheet, {2, false}, LinkedSheetMaker(), printer);
  EXPECT_EQ(printer.opens(), 1);
  EXPECT_EQ(printer.runs_ended(), 1);
  ASSERT_EQ(printer.run_names().size(), 1u);
  EXPECT_EQ(printer.run_names()[0].name, "Labels 5161");
  EXPECT_TRUE(printer.bytes().starts_with("%PDF-"));

  const auto pages = test_support::PdfWords(Pdf(printer));
  ASSERT_EQ(pages.size(), 1u);
  const std::map<int, std::string> expected{{1, Joined(MailingLabelText(records[1].record()))},
                                            {2, Joined(MailingLabelText(records[2].record()))},
                                            {3, Joined(MailingLabelText(records[4].record()))},
                                            {4, Joined(MailingLabelText(records[6].record()))}};
  EXPECT_EQ(CellTexts(pages[0], sheet), expected);
  // Whole fields, not the printer's cuts: the city, an 11-letter state, ZIP+4 codes.
  EXPECT_EQ(expected.at(3), "Zoë Müller Müller Road 4 Millbrook Falls Township Oregon 97999-1234");
  // "Connecticut 06103-4321" is 22 characters long: 11 letters, a blank and 10 for the code.
  EXPECT_EQ(expected.at(4).substr(expected.at(4).size() - 22), "Connecticut 06103-4321");
}

TEST_F(SheetRunTest, AUserFileFailureOpensNoOutput) {
  const TempFolder empty;
  // The folder holds no USERS.DAT, and kFail makes its absence a Failure.
  UserFileReader reader(empty.path() / "USERS.DAT", UserFileReader::Missing::kFail);
  MemoryPrinterOpener printer;
  EXPECT_THROW(PrintLabelSheets(reader, {1, 9}, std::get<Sheet>(ChooseSheet("5160")), {},
                                LinkedSheetMaker(), printer),
               Failure);
  EXPECT_EQ(printer.opens(), 0);
}

TEST_F(SheetRunTest, TheAlignmentPageIsOneDocument) {
  MemoryPrinterOpener printer;
  const Sheet sheet = std::get<Sheet>(ChooseSheet("5163"));
  PrintSheetTemplate(sheet, LinkedSheetMaker(), printer);
  EXPECT_EQ(printer.runs_ended(), 1);
  EXPECT_EQ(printer.run_names()[0].name, "Alignment page 5163");
  const auto pages = test_support::PdfWords(Pdf(printer));
  ASSERT_EQ(pages.size(), 1u);
  // Ten cells must hold at least one whole word; which words they are is not checked.
  EXPECT_EQ(CellTexts(pages[0], sheet).size(), 10u);
}

TEST(SheetListTest, NeedsNoUserFile) {
  const TempFolder empty;
  test_support::FakeClock clock;
  MemoryPrinterOpener printer;
  const CommandRun list{SheetListCommand{}, {}};
  std::string out;
  const CommandEnd end =
      RunCommand(list, empty.path() / "USERS.DAT", printer, test_support::LinkedOutputs().makers(),
                 clock, [&](std::string_view bytes) { out += bytes; });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(out, SheetList());
  // Looking at the list must not create the user file either.
  EXPECT_FALSE(std::filesystem::exists(empty.path() / "USERS.DAT"));
}

}  // namespace
}  // namespace rollbook
