#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "curses_echo.h"

namespace rollbook::bench {

// The figures of one finished benchmark, per iteration.
struct Measured {
  double real_seconds = 0;
  double cpu_seconds = 0;
  std::map<std::string, double> counters;
};

// Shows the runs as the console reporter does and keeps their figures for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  std::optional<Measured> Find(const std::string& name) const;

 private:
  std::map<std::string, Measured> measured_;
  std::set<std::string> medians_;
};

// Names of the benchmarks, shared by their registration and the summary.
std::string ReaderName(int records);
std::string BlockReadName(int records);
std::string ReaderWithProgressName(int records);
std::string PassName(std::string_view pass, int records);
std::string BlockWriteName(std::string_view pass, int records);
std::string LineWriteName(std::string_view pass, int records);
inline constexpr const char* kKeyEchoName = "KeyEcho";

// Prints the table of each pass against its floors, and the reader against the block read.
// `terminals`: the program's full-screen terminal beside a bare ncurses program.
void PrintSummary(const CollectingReporter& results, std::span<const int> sizes,
                  std::span<const std::string_view> passes, const TerminalFigures& terminals);

}  // namespace rollbook::bench
