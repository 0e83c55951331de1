#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "reports/report_table.h"

namespace rollbook::bench {

// One whole record pass of the program as the operator starts it: the answers typed at its
// prompts, then the pass over the user file, printing through the real file printer.
struct ProgramPass {
  enum class Kind { kReport, kLabels, kTemplates };
  std::string_view name;
  Kind kind = Kind::kReport;
  // The report run's definition (kReport).
  const ReportDefinition* report = nullptr;
  std::span<const std::string_view> answers;
};

// The passes measured: every report, the label run and the label templates.
std::span<const ProgramPass> ProgramPasses();

// Runs the pass over `user_file`, appending the printer bytes to `printer_file` through the
// program's own printer destination. Returns the number of printer bytes written.
std::size_t RunProgramPass(const ProgramPass& pass, const std::filesystem::path& user_file,
                           const std::filesystem::path& printer_file);

}  // namespace rollbook::bench
