#include "program_passes.h"

#include <chrono>
#include <memory>
#include <stdexcept>

#include "console/console.h"
#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "labels/label_templates.h"
#include "printer/make_printer_opener.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "test_support/fake_console.h"

namespace rollbook::bench {

namespace {

using test_support::FakeClock;
using test_support::NoDisplay;
using test_support::ScriptedKeys;

using Kind = ProgramPass::Kind;

constexpr std::string_view kConfirmAnswers[] = {"1"};
// Every sample member has logged on at least once but a few, and so on for the counters.
constexpr std::string_view kMinimumAnswers[] = {"1"};
// The whole range of security levels: every member, on a line that may wrap.
constexpr std::string_view kRangeAnswers[] = {"-32768", "32767"};
// A quarter of the sample cities are spellings of Springfield.
constexpr std::string_view kCityAnswers[] = {"spr"};
constexpr std::string_view kStateAnswers[] = {"pa"};
constexpr std::string_view kZipCodeAnswers[] = {"19064"};
// The whole range of security levels: a label for every member.
constexpr std::string_view kLabelAnswers[] = {"-32768", "32767"};
// The spacing prompt taken as it stands: 3 lines.
constexpr std::string_view kTemplateAnswers[] = {""};

}  // namespace

std::span<const ProgramPass> ProgramPasses() {
  static const ProgramPass kPasses[] = {
      {"CompleteList", Kind::kReport, &kCompleteListReport, kConfirmAnswers},
      {"SecurityLevels", Kind::kReport, &kSecurityLevelReport, kRangeAnswers},
      {"CitySearch", Kind::kReport, &kCityReport, kCityAnswers},
      {"StateSearch", Kind::kReport, &kStateReport, kStateAnswers},
      {"ZipCodeSearch", Kind::kReport, &kZipCodeReport, kZipCodeAnswers},
      {"MessagesRead", Kind::kReport, &kMessagesReadReport, kMinimumAnswers},
      {"MessagesLeft", Kind::kReport, &kMessagesLeftReport, kMinimumAnswers},
      {"Logons", Kind::kReport, &kLogonsReport, kMinimumAnswers},
      {"Uploads", Kind::kReport, &kUploadsReport, kMinimumAnswers},
      {"Downloads", Kind::kReport, &kDownloadsReport, kMinimumAnswers},
      {"LostCarriers", Kind::kReport, &kLostCarriersReport, kMinimumAnswers},
      {"BulletinsRead", Kind::kReport, &kBulletinsReadReport, kMinimumAnswers},
      {"Labels", Kind::kLabels, nullptr, kLabelAnswers},
      {"Templates", Kind::kTemplates, nullptr, kTemplateAnswers},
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
  // The key that the printer notice waits for; the label runs wait for none.
  if (pass.kind == Kind::kReport) keys.Press(KeyCode::kEnter);
  Console console(display, keys, clock, *printer, true);
  LabelSpacing spacing;
  switch (pass.kind) {
    case Kind::kReport:
      ReportRun(console, user_file, *pass.report);
      break;
    case Kind::kLabels:
      SecurityLabels(console, user_file, spacing);
      break;
    case Kind::kTemplates:
      LabelTemplates(console, spacing);
      break;
  }
  if (keys.left() != 0) throw std::logic_error("the pass did not take every scripted key");
  std::error_code error;
  return static_cast<std::size_t>(std::filesystem::file_size(printer_file, error));
}

}  // namespace rollbook::bench
