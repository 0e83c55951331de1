// The record passes of the program, into a file and into a named pipe, against the plain reads
// and writes of the same bytes, then the command line's passes as whole processes against a C
// writer of the same bytes:
//   rollbook_bench [BENCHMARK FLAGS] FOLDER [RECORDS...]
// FOLDER holds the user files (RECORDS/USERS.DAT, made from the sample members when missing)
// and the printer files. Without RECORDS, 10^4, 10^5 and 10^6 records are measured, and the
// peak memory also over 4x10^6. Each benchmark runs three times (--benchmark_repetitions
// changes that) and the tables at the end show the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_files.h"
#include "commands/progress_line.h"
#include "console/clock.h"
#include "curses_echo.h"
#include "floors.h"
#include "key_echo.h"
#include "pipe_drain.h"
#include "process_pairs.h"
#include "program_passes.h"
#include "ratio_table.h"
#include "userfile/user_file_reader.h"

namespace rollbook::bench {

namespace {

constexpr int kDefaultSizes[] = {10'000, 100'000, 1'000'000};
constexpr int kKeysPerPrompt = 1000;
constexpr int kCursesKeys = 2000;
constexpr std::string_view kToPipe = "ToPipe";
// The floor of one write a line is measured up to this many records: beyond, it only makes the
// benchmark long, and its ratio stays where it was.
constexpr int kMostLineFloorRecords = 100'000;
constexpr int kMemorySizes[] = {10'000, 100'000, 1'000'000, 4'000'000};
constexpr int kProcessRuns = 7;

// The printer bytes of each pass over each file, made once by running the pass itself, so the
// floors write exactly what the program writes.
class ReferenceOutputs {
 public:
  explicit ReferenceOutputs(const BenchFiles& files) : files_(files) {}

  const std::string& Of(const ProgramPass& pass, int records) {
    const std::string key = PassName(pass.name, records);
    auto found = outputs_.find(key);
    if (found != outputs_.end()) return found->second;
    const auto file = files_.OutputFile(key + "-reference");
    Truncate(file);
    RunProgramPass(pass, files_.UserFile(records), file);
    return outputs_.emplace(key, ReadWhole(file)).first->second;
  }
  // Gives back the memory of every output.
  void Clear() { outputs_.clear(); }

 private:
  const BenchFiles& files_;
  std::map<std::string, std::string> outputs_;
};

double Lines(std::string_view bytes) {
  return static_cast<double>(std::count(bytes.begin(), bytes.end(), '\n'));
}

void RegisterReader(const BenchFiles& files, int records) {
  const auto user_file = files.UserFile(records);
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(user_file));
  benchmark::RegisterBenchmark(ReaderName(records).c_str(),
                               [user_file, bytes](auto& state) {
                                 for ([[maybe_unused]] auto _ : state) {
                                   UserFileReader reader(user_file);
                                   reader.Open();
                                   std::int64_t count = 0;
                                   while (reader.NextInPlace() != nullptr) ++count;
                                   reader.Close();
                                   benchmark::DoNotOptimize(count);
                                 }
                                 state.SetBytesProcessed(state.iterations() * bytes);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The same pass with the progress line of a command on a terminal, drawn into memory.
  benchmark::RegisterBenchmark(
      ReaderWithProgressName(records).c_str(),
      [user_file, bytes](auto& state) {
        const SystemClock clock;
        std::size_t drawn = 0;
        const ByteSink terminal = [&drawn](std::string_view line) { drawn += line.size(); };
        for ([[maybe_unused]] auto _ : state) {
          ProgressLine progress(clock, terminal);
          UserFileReader reader(user_file);
          reader.set_progress(
              [&](std::int64_t done, std::int64_t total) { progress.Show(done, total); });
          reader.Open();
          std::int64_t count = 0;
          while (reader.NextInPlace() != nullptr) ++count;
          reader.Close();
          benchmark::DoNotOptimize(count);
        }
        benchmark::DoNotOptimize(drawn);
        state.SetBytesProcessed(state.iterations() * bytes);
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(BlockReadName(records).c_str(),
                               [user_file, bytes](auto& state) {
                                 for ([[maybe_unused]] auto _ : state)
                                   benchmark::DoNotOptimize(ReadInBlocks(user_file));
                                 state.SetBytesProcessed(state.iterations() * bytes);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// Where a pass prints: its printer file, or the pipe that `drain` reads (the pass's name then
// ends in "ToPipe").
struct Destination {
  PipeDrain* drain = nullptr;

  std::string Label(const ProgramPass& pass) const {
    return drain == nullptr ? std::string(pass.name)
                            : std::string(pass.name) + std::string(kToPipe);
  }
  std::filesystem::path Path(const BenchFiles& files, const std::string& label) const {
    return drain == nullptr ? files.OutputFile(label) : drain->path();
  }
  void Empty(const std::filesystem::path& path) const {
    if (drain == nullptr) Truncate(path);
  }
  // Until the reader of a pipe has taken all the bytes, they have not been printed.
  void Finish(std::size_t bytes) const {
    if (drain != nullptr) drain->AwaitDrained(bytes);
  }
};

// The pass itself and the two write floors of its output.
void RegisterPass(const BenchFiles& files, ReferenceOutputs& references, const ProgramPass& pass,
                  int records, Destination destination) {
  const auto user_file = files.UserFile(records);
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(user_file));
  const std::string label = destination.Label(pass);
  const auto output = destination.Path(files, PassName(label, records));
  benchmark::RegisterBenchmark(
      PassName(label, records).c_str(),
      [&references, &pass, records, user_file, bytes, output, destination](auto& state) {
        const std::string& printed = references.Of(pass, records);
        for ([[maybe_unused]] auto _ : state) {
          state.PauseTiming();
          destination.Empty(output);
          state.ResumeTiming();
          benchmark::DoNotOptimize(RunProgramPass(pass, user_file, output));
          destination.Finish(printed.size());
        }
        state.SetBytesProcessed(state.iterations() * bytes);
        state.counters["lines"] = benchmark::Counter(
            Lines(printed) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
      })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  const auto floor = [&references, &pass, records, output, destination](auto write) {
    return [&references, &pass, records, output, destination, write](benchmark::State& state) {
      const std::string& printed = references.Of(pass, records);
      for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        destination.Empty(output);
        state.ResumeTiming();
        write(output, printed);
        destination.Finish(printed.size());
      }
      state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(printed.size()));
      state.counters["lines"] = benchmark::Counter(
          Lines(printed) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    };
  };
  benchmark::RegisterBenchmark(
      BlockWriteName(label, records).c_str(),
      floor([](const auto& path, std::string_view printed) { WriteInBlocks(path, printed); }))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  if (records > kMostLineFloorRecords) return;
  benchmark::RegisterBenchmark(
      LineWriteName(label, records).c_str(),
      floor([](const auto& path, std::string_view printed) { WriteLines(path, printed); }))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void RegisterKeyEcho() {
  benchmark::RegisterBenchmark(kKeyEchoName, [](auto& state) {
    for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(TypeAtPrompt(kKeysPerPrompt));
    state.SetItemsProcessed(state.iterations() * kKeysPerPrompt);
    state.counters["keys"] = kKeysPerPrompt;
  })->Unit(benchmark::kMicrosecond);
}

std::vector<int> Sizes(int argc, char** argv) {
  std::vector<int> sizes;
  for (int at = 2; at < argc; ++at) {
    const std::string_view text(argv[at]);
    int records = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), records);
    if (error != std::errc() || end != text.data() + text.size() || records < 1) {
      throw std::invalid_argument("not a number of records: " + std::string(text));
    }
    sizes.push_back(records);
  }
  if (sizes.empty()) sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
  return sizes;
}

// Each benchmark runs three times unless the command line says otherwise; the summary takes
// the median.
std::vector<char*> WithDefaultFlags(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=3";
  static char aggregates_only[] = "--benchmark_display_aggregates_only=true";
  static char min_time[] = "--benchmark_min_time=0.1";
  std::vector<char*> arguments(argv, argv + argc);
  const bool repetitions_given = std::any_of(arguments.begin(), arguments.end(), [](char* flag) {
    return std::string_view(flag).starts_with("--benchmark_repetitions");
  });
  if (!repetitions_given) {
    arguments.insert(arguments.begin() + 1, {repetitions, aggregates_only, min_time});
  }
  arguments.push_back(nullptr);
  return arguments;
}

int Run(int argc, char** argv) {
  std::vector<char*> arguments = WithDefaultFlags(argc, argv);
  argc = static_cast<int>(arguments.size()) - 1;
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: rollbook_bench [BENCHMARK FLAGS] FOLDER [RECORDS...]\n");
    return 2;
  }
  const BenchFiles files(argv[1]);
  const std::vector<int> sizes = Sizes(argc, argv);
  ReferenceOutputs references(files);
  PipeDrain drain(files.OutputFile("printer-pipe").replace_extension(".fifo"));
  std::vector<std::string> pass_names;
  for (const Destination destination : {Destination{}, Destination{&drain}}) {
    for (const ProgramPass& pass : ProgramPasses()) {
      pass_names.push_back(destination.Label(pass));
      for (const int records : sizes) {
        // The templates print the same few lines whatever the file: one size is enough.
        if (pass.kind == ProgramPass::Kind::kTemplates && records != sizes.front()) continue;
        RegisterPass(files, references, pass, records, destination);
      }
    }
  }
  for (const int records : sizes) RegisterReader(files, records);
  RegisterKeyEcho();
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const TerminalFigures terminals = MeasureTerminals(kCursesKeys);
  const std::vector<std::string_view> pass_views(pass_names.begin(), pass_names.end());
  PrintSummary(reporter, sizes, pass_views, terminals);
  references.Clear();
  const bool default_sizes = argc == 2;
  const std::vector<int> memory_sizes =
      default_sizes ? std::vector<int>(std::begin(kMemorySizes), std::end(kMemorySizes)) : sizes;
  RunProcessPairs({ROLLBOOK_PROGRAM, REFERENCE_WRITER, REFERENCE_WRITER_CXX, LINKED_FLOOR}, files,
                  drain, sizes, memory_sizes, kProcessRuns);
  return 0;
}

}  // namespace

}  // namespace rollbook::bench

int main(int argc, char** argv) {
  try {
    return rollbook::bench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollbook_bench: %s\n", error.what());
    return 1;
  }
}
