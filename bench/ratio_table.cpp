/*
 * Collects the results of Google Benchmark runs by name and prints a summary that sets each pass
 * beside the time of the bare reads and writes it rests on. The reporter fills its map while the
 * benchmarks run, and the summary looks the results up afterwards, so it must be printed last.
 * Both sides meet only through the name functions, which build the map's keys. A result that is
 * absent costs its row or its columns, not the table.
 */
#include "ratio_table.h"

#include <cstdio>

namespace rollbook::bench {

namespace {

// Times are held in seconds; dividing by one of these gives the printed unit, so 0.0025 s / 1e-3
// prints as 2.50 ms.
constexpr double kMillisecond = 1e-3;
constexpr double kMicrosecond = 1e-6;

std::string Sized(std::string_view name, int records) {
  return std::string(name) + "/" + std::to_string(records);
}

// A floor of zero gives 0, so the table shows 0.00 there rather than an infinity.
double Ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

void PrintReaderRows(const CollectingReporter& results, std::span<const int> sizes) {
  std::printf("%-9s %-20s %9s %9s %11s %9s\n", "records", "reader", "MB/s", "ms", "block ms",
              "x block");
  for (const int records : sizes) {
    const auto reader = results.Find(ReaderName(records));
    const auto floor = results.Find(BlockReadName(records));
    // The row compares the two, so a size that lacks either result is left out, its progress row
    // included.
    if (!reader || !floor) continue;
    std::printf("%-9d %-20s %9.0f %9.2f %11.2f %9.2f\n", records, "NextInPlace",
                reader->counters.at("bytes_per_second") / 1e6, reader->real_seconds / kMillisecond,
                floor->real_seconds / kMillisecond,
                Ratio(reader->real_seconds, floor->real_seconds));
    // The progress line a command draws on a terminal, told of every block: goal within 1%.
    if (const auto shown = results.Find(ReaderWithProgressName(records))) {
      // Measured against the reader, not the block read: 10.05 ms over 10.00 ms is 1.005 and held,
      // 10.20 ms is 1.020 and missed. The test takes the unrounded ratio, so 1.0104 prints as
      // x1.010 and still misses.
      const double ratio = Ratio(shown->real_seconds, reader->real_seconds);
      std::printf("%-9d %-20s %9.0f %9.2f %11s %9s  x%.3f of NextInPlace; goal x1.01: %s\n",
                  records, "with progress", shown->counters.at("bytes_per_second") / 1e6,
                  shown->real_seconds / kMillisecond, "-", "-", ratio,
                  ratio <= 1.01 ? "held" : "MISSED");
    }
  }
}

void PrintPassRows(const CollectingReporter& results, std::span<const int> sizes,
                   std::span<const std::string_view> passes) {
  std::printf("\n%-9s %-20s %9s %10s %9s %9s %9s %9s %9s %9s %9s\n", "records", "pass", "MB/s",
              "lines/s", "ms", "read ms", "block ms", "line ms", "x block", "x line", "x write");
  for (const int records : sizes) {
    const auto read = results.Find(BlockReadName(records));
    for (const std::string_view pass : passes) {
      const auto run = results.Find(PassName(pass, records));
      const auto block = results.Find(BlockWriteName(pass, records));
      const auto line = results.Find(LineWriteName(pass, records));
      // The line writes are not required here: without them the row is still printed, with dashes
      // in their columns.
      if (!read || !run || !block) continue;
      // A pass both reads and writes, so its floor is the sum. With a read of 2 ms, a block write
      // of 1 ms and a pass of 6 ms, x block is 6 / 3 = 2.00.
      const double block_floor = read->real_seconds + block->real_seconds;
      std::printf("%-9d %-20.*s %9.0f %10.0f %9.2f %9.2f %9.2f", records,
                  static_cast<int>(pass.size()), pass.data(),
                  run->counters.at("bytes_per_second") / 1e6, run->counters.at("lines"),
                  run->real_seconds / kMillisecond, read->real_seconds / kMillisecond,
                  block->real_seconds / kMillisecond);
      if (line) {
        // With the same read and pass and line writes of 4 ms, x line is 6 / (2 + 4) = 1.00 and x
        // write is 6 / 4 = 1.50.
        const double line_floor = read->real_seconds + line->real_seconds;
        std::printf(" %9.2f %9.2f %9.2f %9.2f\n", line->real_seconds / kMillisecond,
                    Ratio(run->real_seconds, block_floor), Ratio(run->real_seconds, line_floor),
                    Ratio(run->real_seconds, line->real_seconds));
      } else {
        std::printf(" %9s %9.2f %9s %9s\n", "-", Ratio(run->real_seconds, block_floor), "-", "-");
      }
    }
  }
  std::printf(
      "  x block: pass / (block read + block write); x line: pass / (block read + one write per "
      "line);\n  x write: pass / (one write per line) alone\n");
}

}  // namespace

// Stores time per iteration for each name. Without repetitions the last run under a name stands.
void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations == 0) continue;
    // With repetitions, the median of them stands for the benchmark: one run disturbed by
    // another process on the machine does not move it.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // The other aggregates, such as the mean and the deviation, share the function name and would
    // overwrite the median.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    Measured measured;
    const auto iterations = static_cast<double>(run.iterations);
    measured.real_seconds = run.real_accumulated_time / iterations;
    measured.cpu_seconds = run.cpu_accumulated_time / iterations;
    for (const auto& [name, counter] : run.counters) measured.counters[name] = counter.value;
    // Names carry the timing mode ("/real_time") after the name they were registered with.
    std::string name = run.run_name.function_name;
    // The median replaces single runs stored before it, and the set keeps single runs that come
    // later from replacing it in turn.
    if (median) {
      medians_.insert(name);
    } else if (medians_.contains(name)) {
      continue;
    }
    measured_[name] = measured;
  }
  // The base class gets every run, those skipped above too, so the usual console output stays
  // whole.
  ConsoleReporter::ReportRuns(runs);
}

// Returns a copy, or nothing when no usable run had this name.
std::optional<Measured> CollectingReporter::Find(const std::string& name) const {
  const auto found = measured_.find(name);
  if (found == measured_.end()) return std::nullopt;
  return found->second;
}

std::string ReaderName(int records) { return Sized("Reader", records); }
std::string BlockReadName(int records) { return Sized("BlockRead", records); }
std::string ReaderWithProgressName(int records) { return Sized("ReaderWithProgress", records); }
std::string PassName(std::string_view pass, int records) { return Sized(pass, records); }
// The suffix goes before the size: "Labels" at 1000 records gives "LabelsBlockWrite/1000".
std::string BlockWriteName(std::string_view pass, int records) {
  return Sized(std::string(pass) + "BlockWrite", records);
}
std::string LineWriteName(std::string_view pass, int records) {
  return Sized(std::string(pass) + "LineWrite", records);
}

void PrintSummary(const CollectingReporter& results, std::span<const int> sizes,
                  std::span<const std::string_view> passes, const TerminalFigures& terminals) {
  std::printf("\n== Summary (real time per pass; floors measured in the same run) ==\n");
  PrintReaderRows(results, sizes);
  PrintPassRows(results, sizes, passes);
  // The time is for one iteration, which handles many keys: 0.002 s over 1000 keys prints as 2.00
  // us.
  if (const auto echo = results.Find(kKeyEchoName)) {
    std::printf("\nkey echo, console and screen model:       %7.2f us of CPU per key\n",
                echo->cpu_seconds / echo->counters.at("keys") / kMicrosecond);
  }
  const auto row = [](const char* what, const std::optional<double>& program,
                      const std::optional<double>& bare, const char* unit) {
    // Both figures are needed, since the program's own means little without the bare one.
    if (program && bare) {
      std::printf("%-40s %7.2f %s (bare ncurses %.2f)\n", what, *program, unit, *bare);
    } else {
      std::printf("%-40s no pseudo-terminal to measure on\n", what);
    }
  };
  row("key echo, through curses to a terminal:", terminals.program_us_per_key,
      terminals.bare_us_per_key, "us of CPU per key");
  row("idle at a key wait for one second:", terminals.program_idle_wakeups,
      terminals.bare_idle_wakeups, "wake-ups");
}

}  // namespace rollbook::bench
