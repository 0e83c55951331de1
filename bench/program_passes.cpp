#include "program_passes.h"

#include <chrono>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "printer/make_printer_opener.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "test_support/fake_console.h"

namespace rollbook::bench {

namespace {

using test_support::FakeClock;
using test_support::NoDisplay;
using test_support::ScriptedKeys;

constexpr std::string_view kCompleteListAnswers[] = {"1"};
// Every sample member has logged on at least once but a few.
constexpr std::string_view kLogonsAnswers[] = {"1"};
// A quarter of the sample cities are spellings of Springfield.
constexpr std::string_view kCityAnswers[] = {"spr"};
// The whole range of security levels: a label for every member.
constexpr std::string_view kLabelAnswers[] = {"-32768", "32767"};

}  // namespace

std::span<const ProgramPass> ProgramPasses() {
  static const ProgramPass kPasses[] = {
      {"CompleteList", &kCompleteListReport, kCompleteListAnswers},
      {"Logons", &kLogonsReport, kLogonsAnswers},
      {"CitySearch", &kCityReport, kCityAnswers},
      {"Labels", nullptr, kLabelAnswers},
  };
  return kPasses;
}

std::size_t RunProgramPass(const ProgramPass& pass, const std::filesystem::path& user_file,
                           const std::filesystem::path& printer_file) {
  FakeClock clock;
  ScriptedKeys keys(clock);
  NoDisplay display;
  const auto printer = MakePrinterOpener(printer_file.string());
  for (const std::string_view answer : pass.answers) keys.Answer(answer);
  // The key that the printer notice waits for; the label run waits for none.
  if (pass.report != nullptr) keys.Press(KeyCode::kEnter);
  Console console(display, keys, clock, *printer, true);
  if (pass.report != nullptr) {
    ReportRun(console, user_file, *pass.report);
  } else {
    LabelSpacing spacing;
    SecurityLabels(console, user_file, spacing);
  }
  if (keys.left() != 0) throw std::logic_error("the pass did not take every scripted key");
  std::error_code error;
  return static_cast<std::size_t>(std::filesystem::file_size(printer_file, error));
}

}  // namespace rollbook::bench
