// Labels on a sheet as a script meets them: the built program writes a PDF file or hands one
// PDF job to a stand-in spooler, and poppler's tools read the pages back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/end_to_end/plain_run.h"
#include "test_support/pdf_reading.h"
#include "test_support/printer_files.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using namespace test_support;  // NOLINT: the harness and its checks

// `count` members of level 1, each named by its number, and one of level 2 after them.
std::string Members(int count) {
  std::vector<RecordBuilder> records;
  for (int number = 1; number <= count; ++number) {
    records.push_back(RecordBuilder()
                          .FirstName("Member")
                          .LastName(std::to_string(number))
                          .StreetAddress(std::to_string(number) + " Elm Street")
                          .City("Erie")
                          .State("PA")
                          .ZipCode("16501")
                          .SecurityLevel(1));
  }
  // If the level range were ignored, this member would also shift the page counts: 30 members of
  // level 1 would then give 31 labels and a second page of 5160.
  records.push_back(RecordBuilder().FirstName("Level").LastName("Two").SecurityLevel(2));
  return UserFileBytes(records);
}

// Each test runs the program inside a temporary folder of its own, so relative names in the
// arguments and files such as USERS.DAT meet there and nothing carries over to the next test.
class SheetLabelsTest : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so without the tools even the tests that read no
  // PDF are skipped.
  void SetUp() override {
    if (!HavePopplerTools()) GTEST_SKIP() << "poppler-utils is not installed";
  }

  // The terminal modes are checked here for every run in this fixture; status, output and errors
  // are left to the caller, since they differ by case.
  PlainRun Run(const std::vector<std::string>& arguments, const Environment& environment = {}) {
    const PlainRun run = RunToEnd(folder_.path(), arguments, environment);
    EXPECT_TRUE(run.modes_unchanged);
    return run;
  }
  // Compared whole against the expected names, so a leftover temporary or partial file fails a
  // test as surely as a missing one. A folder counts by its own name; its contents are not listed.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting makes the comparison with a literal list
    // stable.
    std::ranges::sort(names);
    return names;
  }

  TempFolder folder_;
};

TEST_F(SheetLabelsTest, PagesForOneSheetOneMoreAndAStartFurtherOn) {
  struct Case {
    int members;
    const char* start_at;
    std::size_t pages;
  };
  // Sheet 5160 holds 30 labels. From cell 1, 30 members fill one page and the 31st opens a second;
  // from cell 2 there are 29 cells left, so 29 members fit and 30 need two pages.
  for (const Case& c : {Case{30, "1", 1}, Case{31, "1", 2}, Case{29, "2", 1}, Case{30, "2", 2}}) {
    SCOPED_TRACE(std::to_string(c.members) + " members from cell " + c.start_at);
    // The folder is shared by the rounds, so the user file is replaced and labels.pdf is written
    // over the one from the round before.
    WriteFileText(folder_ / "USERS.DAT", Members(c.members));
    const PlainRun run = Run({"labels", "--from", "1", "--to", "1", "--sheet", "5160", "--pdf",
                              "labels.pdf", "--start-at", c.start_at});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const auto pages = PdfWords(folder_ / "labels.pdf");
    ASSERT_EQ(pages.size(), c.pages);
    // The first label in the start cell, the last member's on the last page.
    ASSERT_FALSE(pages.empty());
    ASSERT_FALSE(pages[0].words.empty());
    // The words are joined with a blank after each, so the expected start ends in a blank too. The
    // first "1" belongs to the name, the second to the street.
    std::string first_words;
    for (const PdfWord& word : pages[0].words) first_words += word.text + " ";
    EXPECT_TRUE(first_words.starts_with("Member 1 1 Elm Street Erie PA 16501 ")) << first_words;
    EXPECT_EQ(first_words.find("Level"), std::string::npos) << "level 2 is not in the range";
    const double first_x = pages[0].words[0].x_min;
    // Both sides are truth values that must agree: the first word lies right of 198 exactly when
    // the start is cell 2. A start cell that is ignored fails the "2" rounds, and a shift without
    // cause fails the "1" rounds.
    EXPECT_EQ(first_x > 198, std::string(c.start_at) == "2") << first_x;
    EXPECT_EQ(Names(), (std::vector<std::string>{"USERS.DAT", "labels.pdf"}));
  }
}

TEST_F(SheetLabelsTest, AccentedNamesInTheOneEmbeddedFont) {
  // The bytes above 0x7F are single-byte characters that must come out as ë, ü, ß and ö. The
  // street is split into two literals because a hex escape takes every hex digit that follows, and
  // the "e" would become part of it.
  WriteFileText(folder_ / "USERS.DAT", UserFileBytes({RecordBuilder()
                                                          .FirstName("Zo\x89")
                                                          .LastName("M\x81ller")
                                                          .StreetAddress("Stra\xE1"
                                                                         "e 7")
                                                          .City("K\x94ln")
                                                          .ZipCode("50667")
                                                          .SecurityLevel(5)}));
  // The path is not shortened to l.pdf before use: the system resolves out first, and its absence
  // is an error even though the next step leads back out.
  const PlainRun run =
      Run({"labels", "--from", "5", "--to", "5", "--sheet", "L7160", "--pdf", "out/../l.pdf"});
  ASSERT_EQ(run.status, 1) << "out/ does not exist";
  EXPECT_EQ(run.err, "rollbook: out/../l.pdf: No such file or directory\n");
  ASSERT_EQ(
      Run({"labels", "--from", "5", "--to", "5", "--sheet", "L7160", "--pdf", "l.pdf"}).status, 0);
  const auto text = ProgramOutput({"/usr/bin/pdftotext", "-layout", folder_ / "l.pdf", "-"});
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Zoë Müller"), std::string::npos) << *text;
  EXPECT_NE(text->find("Straße 7"), std::string::npos) << *text;
  EXPECT_NE(text->find("Köln 50667"), std::string::npos) << *text;
  const auto fonts = PdfFonts(folder_ / "l.pdf");
  // A single font means no accented letter was drawn from a substitute.
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_NE(fonts[0].find("DejaVuSans"), std::string::npos);
  EXPECT_NE(fonts[0].find(" yes yes yes "), std::string::npos) << "embedded, subset, Unicode";
}

// The spooler gets the PDF as one job, and only once it is whole.
TEST_F(SheetLabelsTest, ThePrinterOptionHandsTheSpoolerOnePdfJob) {
  WriteFileText(folder_ / "USERS.DAT", Members(3));
  fs::create_directory(folder_ / "bin");
  const std::string lp = folder_ / "bin/lp";
  WriteFileText(lp, RecordingLpScript(0, ""));
  ::chmod(lp.c_str(), 0755);
  const Environment environment{{"PATH", (folder_ / "bin") + ":/usr/bin:/bin"}};
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"labels", "--from", "1", "--to", "1", "--sheet", "5163",
                                 "--printer", "lp:labels"},
        std::vector<std::string>{"templates", "--sheet", "5163", "--printer", "lp:labels"}}) {
    const PlainRun run = Run(arguments, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "what lp says stays off standard output";
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(FileText(folder_ / "bin/args.1"),
            "-d\nlabels\n-t\nRollbook: Labels 5163\n-o\ndocument-format=application/pdf\n");
  EXPECT_EQ(FileText(folder_ / "bin/args.2"),
            "-d\nlabels\n-t\nRollbook: Alignment page 5163\n-o\ndocument-format=application/pdf\n");
  // Two runs made two calls; a third set of arguments would mean a job was split or sent twice.
  EXPECT_FALSE(fs::exists(folder_ / "bin/args.3"));
  const auto labels = PdfWords(folder_ / "bin/job.1");
  ASSERT_EQ(labels.size(), 1u);
  // Two, three and three words make 8 a label, 24 in all; the level 2 member would add to that.
  EXPECT_EQ(labels[0].words.size(), 3u * 8);  // "Member N", "N Elm Street", "Erie PA 16501"
  const auto alignment = PdfWords(folder_ / "bin/job.2");
  ASSERT_EQ(alignment.size(), 1u);
  EXPECT_EQ(alignment[0].words.size(), 10u);

  // The script reads its whole input before it fails, so the program can finish sending the job
  // and the refusal comes from the exit status and message, not from a broken pipe. The file keeps
  // the execute permission set earlier.
  WriteFileText(
      lp,
      "#!/bin/sh\ncat >/dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
  const PlainRun refused =
      Run({"templates", "--sheet", "5160", "--printer", "lp:gone"}, environment);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "rollbook: printer lp:gone: lp: The printer or class does not exist.\n");
}

TEST_F(SheetLabelsTest, RefusalsLeaveNothingBehind) {
  WriteFileText(folder_ / "USERS.DAT", Members(2));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string line;
  };
  // Arguments that make no sense end with 2 and point to the help; a sound request whose target
  // cannot be written ends with 1. The custom grid fits across, 3 x 70 = 210 mm, but 8 x 40 = 320
  // mm exceeds the 297 mm height of A4.
  const Case cases[] = {
      {{"labels", "--from", "1", "--to", "1", "--sheet", "5262", "--pdf", "l.pdf"},
       2,
       "rollbook: unknown sheet '5262' (the sheets: 5160, 5161, 5163, L7160, L7163, or "
       "custom:...)\nTry 'rollbook --help'.\n"},
      {{"labels", "--from", "1", "--to", "1", "--sheet", "custom:page=a4,grid=3x8,label=70x40mm",
        "--pdf", "l.pdf"},
       2,
       "rollbook: custom sheet: the labels reach past the page's bottom edge\n"
       "Try 'rollbook --help'.\n"},
      {{"templates", "--sheet", "5160", "--pdf", "USERS.DAT"},
       1,
       "rollbook: USERS.DAT: the user file is never written\n"},
      {{"templates", "--sheet", "5160", "--pdf", "."}, 1, "rollbook: .: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PlainRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(Names(), std::vector<std::string>{"USERS.DAT"});
  }
  // The list of names shows just that the file is still there; this shows its bytes survived being
  // named as the PDF target.
  EXPECT_EQ(FileText(folder_ / "USERS.DAT"), Members(2));
}

// A fontconfig that knows no fonts, or only fonts of other families (fontconfig would offer one
// of them in DejaVu Sans' place): the run fails before anything is written.
TEST_F(SheetLabelsTest, WithoutTheFontNothingIsWritten) {
  WriteFileText(folder_ / "USERS.DAT", Members(2));
  const TempFolder elsewhere;
  const std::string other_fonts = "/usr/share/fonts/opentype/urw-base35";
  // The empty string gives a configuration without font folders. The second keeps its font cache
  // in the other temporary folder, away from the one whose names are checked.
  for (const std::string& folders : {std::string(), "<dir>" + other_fonts + "</dir><cachedir>" +
                                                        (elsewhere / "cache") + "</cachedir>"}) {
    // The second case needs those fonts on the machine and is passed over where they are missing;
    // the first runs everywhere.
    if (!folders.empty() && !fs::is_directory(other_fonts)) continue;
    SCOPED_TRACE(folders);
    WriteFileText(elsewhere / "fonts.conf",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                  "<fontconfig>" +
                      folders + "</fontconfig>\n");
    const PlainRun run =
        Run({"labels", "--from", "1", "--to", "1", "--sheet", "5160", "--pdf", "l.pdf"},
            {{"FONTCONFIG_FILE", elsewhere / "fonts.conf"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "rollbook: font DejaVu Sans: not installed (the Debian package fonts-dejavu-core "
              "has it)\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"USERS.DAT"});
  }
}

TEST_F(SheetLabelsTest, TheSheetsAreListed) {
  const PlainRun run = Run({"sheets"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("Sheet  Page       Labels       Label size"));
  EXPECT_NE(run.out.find("\nL7163  A4         2 x 7 = 14   99.1 x 38.1 mm"), std::string::npos)
      << run.out;
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "no user file is needed, none is made";
}

}  // namespace
}  // namespace rollbook
