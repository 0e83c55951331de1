/*
 * Checks loading against real shared objects from two folders given by the build: the program's
 * modules, and fixtures that LoadModule must refuse. Refusal and FailureLine turn a thrown Failure
 * into text to compare, the first giving the bare message, the second the whole standard error
 * line with its subject. Both give an empty string when nothing is thrown, so an unexpected
 * success shows as a mismatch.
 */
#include "modules/module_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "modules/module_makers.h"
#include "sheets/sheet_table.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using test_support::TempFolder;

const std::string kModules = MODULE_DIR;
const std::string kFixtures = FIXTURE_MODULE_DIR;

// The reason the loading of `file` is refused with, or "" when it loads.
std::string Refusal(const std::string& file) {
  try {
    LoadModule(file);
  } catch (const Failure& failure) {
    return failure.message();
  }
  return "";
}

TEST(LoadModule, RefusesWhatIsNotAModuleOfThisBuild) {
  const TempFolder folder;
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // dlopen reads it.
  std::ofstream(folder / "text.so") << "not a shared object\n";
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> said;
  };
  // The texts in `said` are looked for as parts of the message, since the system's loader words
  // some of the rest. With a seam of 1 the fixture's refusal must contain "(seam 2, the program's
  // 1)".
  const std::vector<Case> cases = {
      {"a missing file",
       folder / "missing.so",
       {folder / "missing.so", "cannot open shared object file"}},
      {"a file that is not a shared object", folder / "text.so", {folder / "text.so"}},
      {"a shared object without the entry",
       kFixtures + "/no_entry.so",
       {kFixtures + "/no_entry.so: no module of this program", "rollbook_module_table"}},
      {"a module of another seam",
       kFixtures + "/other_seam.so",
       {"other_seam.so: a module of another build (seam " + std::to_string(kModuleSeam + 1) +
        ", the program's " + std::to_string(kModuleSeam) + ")"}},
      {"a module of another build",
       kFixtures + "/other_build.so",
       {"other_build.so: a module of another build (0.9 of another build, the program's " +
        std::string(kModuleBuild) + ")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = Refusal(c.file);
    // An empty refusal means the file loaded. ASSERT ends the whole test here, so the later cases
    // do not run.
    ASSERT_NE(refusal, "");
    for (const std::string& part : c.said)
      EXPECT_NE(refusal.find(part), std::string::npos) << refusal;
  }
}

TEST(LoadModule, LoadsTheModulesOfThisBuild) {
  const ModuleTable& workbook = LoadModule(kModules + "/rollbook-workbook.so");
  EXPECT_NE(workbook.workbook, nullptr);
  EXPECT_EQ(workbook.sheets, nullptr);
  const ModuleTable& pdf = LoadModule(kModules + "/rollbook-pdf.so");
  EXPECT_EQ(pdf.workbook, nullptr);
  EXPECT_NE(pdf.sheets, nullptr);
}

// The line a maker's failure to load gives on standard error.
template <typename Call>
std::string FailureLine(Call call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.StandardErrorText();
  }
  return "";
}

TEST(ModuleMakers, NameTheOutputWhoseModuleCannotBeLoaded) {
  const std::string missing = kFixtures + "/missing.so";
  // Constructing a maker only stores the path; the load, and so the failure, comes with Ready or
  // Make.
  EXPECT_EQ(FailureLine([&] { ModuleSheetMaker(missing).Ready(); }),
            "rollbook: PDF output: " + missing +
                ": cannot open shared object file: No such file or directory\n");
  EXPECT_EQ(FailureLine([&] { ModuleWorkbookMaker(missing).Make("out.xlsx", "Members", {}); }),
            "rollbook: workbook output: " + missing +
                ": cannot open shared object file: No such file or directory\n");
  // This module is of the right build and passes LoadModule, but its `sheets` pointer is null, so
  // the refusal comes from Offered.
  const std::string workbook = kModules + "/rollbook-workbook.so";
  EXPECT_EQ(FailureLine([&] { ModuleSheetMaker(workbook).Ready(); }),
            "rollbook: PDF output: " + workbook + ": a module of another output\n");
}

TEST(ModuleMakers, WriteThroughTheirModules) {
  const TempFolder folder;
  const Column columns[] = {{"Name", Column::Kind::kText, 4}};
  const auto writer = ModuleWorkbookMaker(kModules + "/rollbook-workbook.so")
                          .Make(folder / "out.xlsx", "M", columns);
  const Cell row[] = {std::string("Anne")};
  writer->Row(row);
  writer->Finish();
  std::ifstream written(folder / "out.xlsx");
  // Room for two bytes. If the file cannot be read they stay null and the comparison fails; an
  // xlsx file is a zip archive, which starts with "PK".
  std::string start(2, '\0');
  written.read(start.data(), 2);
  EXPECT_EQ(start, "PK");

  std::string pdf;
  const Sheet sheet = std::get<Sheet>(ChooseSheet("5160"));
  // The bytes are appended, so the check holds however many pieces the drawer hands over.
  ModuleSheetMaker(kModules + "/rollbook-pdf.so")
      .Ready()
      ->Template(sheet, [&](std::string_view bytes) { pdf += bytes; });
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
}

// A failure thrown inside a module, or by the program's own code that the module calls, reaches
// the caller as the same Failure.
TEST(ModuleMakers, FailuresCrossTheModuleAsTheyAre) {
  const TempFolder folder;
  // The folder "missing" is never made, so the module loads but the workbook cannot be created.
  // The line names the target and not "workbook output", because Offered has already returned when
  // Make fails.
  const std::string target = folder.path() / "missing" / "out.xlsx";
  EXPECT_EQ(FailureLine([&] {
              ModuleWorkbookMaker(kModules + "/rollbook-workbook.so").Make(target, "M", {});
            }),
            "rollbook: " + target + ": No such file or directory\n");
  const Sheet sheet = std::get<Sheet>(ChooseSheet("5160"));
  const auto drawer = ModuleSheetMaker(kModules + "/rollbook-pdf.so").Ready();
  EXPECT_EQ(FailureLine([&] {
              // The exception starts in this callback and passes through the module's Template.
              // The expected line is built from the subject and the text for ENOSPC; "Write
              // failed" does not appear in it.
              drawer->Template(sheet, [](std::string_view /*bytes*/) {
                Failure failure("Write failed", SystemError{ENOSPC});
                failure.set_subject("out.pdf");
                throw failure;
              });
            }),
            "rollbook: out.pdf: No space left on device\n");
}

}  // namespace
}  // namespace rollbook
