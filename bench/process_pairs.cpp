#include "process_pairs.h"

#include "process_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rollbook::bench {

namespace {

// The per-line writer is measured up to this many members: beyond, one write a line only
// makes the benchmark long, and its ratio stays where it was.
constexpr int kMostLineWriterRecords = 100'000;
// Enough runs that the median of a start of a few milliseconds holds still.
constexpr int kStartUpRuns = 301;

// The bytes without the report's date line, which tells the second it was made (after CR LF
// in the printer's bytes, after LF in the text of standard output).
std::string WithoutDateLine(const std::string& bytes) {
  constexpr std::string_view kDateLine = "\nReport Date ";
  const std::size_t at = bytes.find(kDateLine);
  if (at == std::string::npos) return bytes;
  const std::size_t end = bytes.find('\n', at + kDateLine.size());
  return bytes.substr(0, at) + bytes.substr(end == std::string::npos ? bytes.size() : end);
}

std::vector<std::string> Joined(std::vector<std::string> front,
                                const std::vector<std::string>& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// The commands of a pair that print into `printer`, in the order they run: the program, then
// the C writer in blocks, the same with the C++ runtime loaded, and the C writer a line at a
// time.
enum Contestant : std::size_t { kProgram, kBlock, kBlockCxx, kLine, kContestants };
using Commands = std::array<std::vector<std::string>, kContestants>;

// `printer`: the program's printer setting, a file or a pipe that the C writer writes too.
Commands CommandsFor(const Programs& programs, const CommandPass& pass,
                     const std::string& printer) {
  return {Joined(Joined({programs.rollbook.string()}, pass.arguments), {"--printer", printer}),
          Joined({programs.reference_writer.string(), "block", printer}, pass.arguments),
          Joined({programs.reference_writer_cxx.string(), "block", printer}, pass.arguments),
          Joined({programs.reference_writer.string(), "line", printer}, pass.arguments)};
}

// The same with the setting "-": the program writes its text for people on standard output,
// and the C writers write the same text form on /dev/stdout.
Commands StandardOutputCommandsFor(const Programs& programs, const CommandPass& pass) {
  constexpr const char* kWritten = "/dev/stdout";
  return {Joined(Joined({programs.rollbook.string()}, pass.arguments), {"--printer", "-"}),
          Joined({programs.reference_writer.string(), "text-block", kWritten}, pass.arguments),
          Joined({programs.reference_writer_cxx.string(), "text-block", kWritten}, pass.arguments),
          Joined({programs.reference_writer.string(), "text-line", kWritten}, pass.arguments)};
}

// Where a pair prints: a file, a named pipe, or standard output into that pipe.
enum class Into { kFile, kPipe, kStandardOutput };
constexpr Into kDestinations[] = {Into::kFile, Into::kPipe, Into::kStandardOutput};

const char* IntoName(Into into) {
  switch (into) {
    case Into::kFile:
      return "file";
    case Into::kPipe:
      return "pipe";
    case Into::kStandardOutput:
      return "-|";
  }
  return "";
}

// How many bytes a pass prints: the printer's bytes, and the text of standard output.
struct PrintedSizes {
  std::size_t printer = 0;
  std::size_t text = 0;
};

// Runs every contestant into files, as the printer and with the setting "-" (standard output
// the file), and compares their bytes with the program's; returns how many the pass prints.
PrintedSizes CheckSameBytes(const Programs& programs, const BenchFiles& files,
                            const CommandPass& pass, int records) {
  const std::filesystem::path folder = files.UserFile(records).parent_path();
  PrintedSizes sizes;
  for (const bool standard_output : {false, true}) {
    std::vector<std::string> printed;
    for (std::size_t which = 0; which < kContestants; ++which) {
      const auto file = files.OutputFile("check-" + std::to_string(which));
      Truncate(file);
      if (standard_output) {
        RunProcess(StandardOutputCommandsFor(programs, pass)[which], folder, file);
      } else {
        RunProcess(CommandsFor(programs, pass, file.string())[which], folder);
      }
      printed.push_back(ReadWhole(file));
    }
    (standard_output ? sizes.text : sizes.printer) = printed[kProgram].size();
    const std::string program = WithoutDateLine(printed[kProgram]);
    for (std::size_t which = kBlock; which < kContestants; ++which) {
      if (WithoutDateLine(printed[which]) != program) {
        throw std::runtime_error(std::string("the C writer's ") +
                                 (standard_output ? "text of --printer - " : "printer bytes ") +
                                 "are not the program's: " + std::string(pass.name) + " at " +
                                 std::to_string(records) + " members");
      }
    }
  }
  return sizes;
}

// The medians of each contestant, and the program's CPU over each one's, pair by pair (nullopt:
// not run at this size).
struct PairRow {
  std::array<std::optional<Figures>, kContestants> figures;
  std::array<double, kContestants> cpu_ratio{};
  double wall_ratio_block = 0;
};

PairRow TimePair(const Commands& commands, const std::filesystem::path& folder,
                 const std::filesystem::path& file, PipeDrain* drain, std::size_t bytes,
                 bool with_line, int runs, const std::filesystem::path& output) {
  const std::size_t contestants = with_line ? kContestants : kLine;
  std::vector<double> cpu[kContestants], wall[kContestants], cpu_ratio[kContestants],
      wall_ratio_block;
  long peak = 0;
  for (int run = 0; run < runs; ++run) {
    Figures figures[kContestants];
    for (std::size_t which = 0; which < contestants; ++which) {
      if (drain == nullptr) Truncate(file);
      figures[which] = RunProcess(commands[which], folder, output);
      if (drain != nullptr) drain->AwaitDrained(bytes);
      cpu[which].push_back(figures[which].cpu_seconds);
      wall[which].push_back(figures[which].wall_seconds);
      cpu_ratio[which].push_back(figures[kProgram].cpu_seconds / figures[which].cpu_seconds);
    }
    peak = std::max(peak, figures[kProgram].peak_kib);
    wall_ratio_block.push_back(figures[kProgram].wall_seconds / figures[kBlock].wall_seconds);
  }
  PairRow row;
  for (std::size_t which = 0; which < contestants; ++which) {
    row.figures[which] = Figures{Median(cpu[which]), Median(wall[which]), 0};
    row.cpu_ratio[which] = Median(cpu_ratio[which]);
  }
  row.figures[kProgram]->peak_kib = peak;
  row.wall_ratio_block = Median(wall_ratio_block);
  return row;
}

// What the dynamic loader tells of `command` run with `variable` (one of its LD_ settings)
// set: its standard output and error together.
std::string LoaderReport(const std::vector<std::string>& command, const char* variable) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> environment{const_cast<char*>(variable)};
  for (char** setting = environ; *setting != nullptr; ++setting) environment.push_back(*setting);
  environment.push_back(nullptr);
  std::FILE* told = std::tmpfile();
  if (told == nullptr) throw std::runtime_error("no temporary file");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(told), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(told), STDERR_FILENO);
  pid_t child = -1;
  const int error =
      posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (error == 0) waitpid(child, &status, 0);
  std::string report;
  std::rewind(told);
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, told)) > 0;) {
    report.append(block, got);
  }
  std::fclose(told);
  return report;
}

// The number after `label` in the loader's statistics, or 0.
long LoaderFigure(const std::string& statistics, std::string_view label) {
  const std::size_t at = statistics.find(label);
  if (at == std::string::npos) return 0;
  return std::strtol(statistics.c_str() + at + label.size(), nullptr, 10);
}

// The relocations and the loader's cycles at the start of `command`, and the shared libraries
// it is started with.
void PrintLoading(const std::vector<std::string>& command) {
  const std::string statistics = LoaderReport(command, "LD_DEBUG=statistics");
  const std::string libraries = LoaderReport(command, "LD_TRACE_LOADED_OBJECTS=1");
  std::string names;
  int count = 0;
  for (std::size_t line = 0; line < libraries.size();) {
    std::size_t end = libraries.find('\n', line);
    if (end == std::string::npos) end = libraries.size();
    std::string_view entry(libraries.data() + line, end - line);
    entry.remove_prefix(std::min(entry.find_first_not_of(" \t"), entry.size()));
    entry = entry.substr(0, entry.find_first_of(" \t"));
    if (!entry.empty() && !entry.starts_with("linux-vdso") && !entry.starts_with("/")) {
      names += (count++ == 0 ? "" : " ") + std::string(entry);
    }
    line = end + 1;
  }
  std::printf("  %s: %ld relocations, %ld loader cycles; %d libraries: %s\n",
              command.front().c_str(), LoaderFigure(statistics, "number of relocations: "),
              LoaderFigure(statistics, "total startup time in dynamic loader: "), count,
              names.c_str());
}

void PrintStartUp(const Programs& programs) {
  const std::vector<std::vector<std::string>> commands = {
      {programs.rollbook.string(), "--version"},
      {programs.linked_floor.string(), "--version"},
      {"/bin/true", "-"}};
  std::vector<double> cpu[3], wall[3], wall_ratio, cpu_ratio;
  for (int run = 0; run < kStartUpRuns; ++run) {
    Figures figures[3];
    for (std::size_t which = 0; which < commands.size(); ++which) {
      figures[which] = RunProcess(commands[which], "/");
      cpu[which].push_back(figures[which].cpu_seconds);
      wall[which].push_back(figures[which].wall_seconds);
    }
    wall_ratio.push_back(figures[0].wall_seconds / figures[1].wall_seconds);
    if (figures[1].cpu_seconds > 0) {
      cpu_ratio.push_back(figures[0].cpu_seconds / figures[1].cpu_seconds);
    }
  }
  std::printf("\nstart-up, --version (medians of %d runs in turn):\n", kStartUpRuns);
  const char* const names[] = {"rollbook", "linked floor", "/bin/true"};
  for (std::size_t which = 0; which < commands.size(); ++which) {
    std::printf("  %-13s %6.2f ms wall, %6.2f ms CPU\n", names[which], Median(wall[which]) * 1e3,
                Median(cpu[which]) * 1e3);
  }
  const double wall_times = Median(wall_ratio);
  const double cpu_times = Median(cpu_ratio);
  std::printf(
      "  rollbook / linked floor: x%.2f wall, x%.2f CPU (median of the pairs' ratios); goal "
      "x%.1f: %s\n",
      wall_times, cpu_times, kStartUpGoal,
      wall_times <= kStartUpGoal && cpu_times <= kStartUpGoal ? "held" : "MISSED");
  for (const auto& command : commands) PrintLoading(command);
}

// The peak resident size as GNU time tells it, of a process that it started itself: one started
// from this process would count this one's size as its own.
void PrintPeakMemory(const Programs& programs, const BenchFiles& files,
                     std::span<const int> memory_sizes) {
  constexpr const char* kTime = "/usr/bin/time";
  if (access(kTime, X_OK) != 0) {
    std::printf("peak RSS: GNU time (%s) is missing\n", kTime);
    return;
  }
  const CommandPass& complete = CommandPasses().front();
  const auto printer = files.OutputFile("memory");
  const auto told = files.OutputFile("memory-peak");
  // Sorted, the list holds a key and a record number per member: the widest text key (26
  // bytes) and a number.
  const std::vector<std::vector<std::string>> orders{
      {}, {"--sort", "city"}, {"--sort", "times-on", "--reverse"}};
  for (const int records : memory_sizes) {
    for (const auto& order : orders) {
      Truncate(printer);
      const Commands commands = CommandsFor(programs, complete, printer.string());
      RunProcess(
          Joined(Joined({kTime, "-f", "%M", "-o", told.string()}, commands[kProgram]), order),
          files.UserFile(records).parent_path());
      std::string label;
      for (const std::string& word : order) label += " " + word;
      std::printf("peak RSS, complete list over %8d members%-27s: %6ld KiB\n", records,
                  label.c_str(), std::stol(ReadWhole(told)));
    }
  }
  Truncate(printer);
}

}  // namespace

std::span<const CommandPass> CommandPasses() {
  static const CommandPass kPasses[] = {
      {"complete list", {"report", "complete"}},
      {"security levels", {"report", "security", "--from", "-32768", "--to", "32767"}},
      {"city spr", {"report", "city", "--text", "spr"}},
      {"state pa", {"report", "state", "--text", "pa"}},
      {"zip 19064", {"report", "zip", "--text", "19064"}},
      {"messages read", {"report", "messages-read", "--minimum", "1"}},
      {"messages left", {"report", "messages-left", "--minimum", "1"}},
      {"logons", {"report", "logons", "--minimum", "1"}},
      {"uploads", {"report", "uploads", "--minimum", "1"}},
      {"downloads", {"report", "downloads", "--minimum", "1"}},
      {"lost carriers", {"report", "lost-carriers", "--minimum", "1"}},
      {"bulletins read", {"report", "bulletins-read", "--minimum", "1"}},
      {"labels", {"labels", "--from", "-32768", "--to", "32767"}},
      {"templates", {"templates"}},
  };
  return kPasses;
}

void RunProcessPairs(const Programs& programs, const BenchFiles& files, PipeDrain& drain,
                     std::span<const int> sizes, std::span<const int> memory_sizes, int runs) {
  std::printf("\n== Whole processes, in turn (medians of %d; CPU = user + system) ==\n", runs);
  std::printf("%-9s %-16s %-5s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "members", "pass", "into",
              "ms CPU", "ms wall", "C block", "x block", "x wall", "C++ block", "x C++", "C line",
              "x line");
  for (const int records : sizes) {
    const std::filesystem::path folder = files.UserFile(records).parent_path();
    for (const CommandPass& pass : CommandPasses()) {
      // The templates print the same few lines whatever the file: one size is enough.
      if (pass.name == "templates" && records != sizes.front()) continue;
      const PrintedSizes printed = CheckSameBytes(programs, files, pass, records);
      for (const Into into : kDestinations) {
        PipeDrain* const pipe = into == Into::kFile ? nullptr : &drain;
        const auto file = pipe == nullptr ? files.OutputFile("pair") : drain.path();
        const bool standard_output = into == Into::kStandardOutput;
        const Commands commands = standard_output ? StandardOutputCommandsFor(programs, pass)
                                                  : CommandsFor(programs, pass, file.string());
        const std::size_t bytes = standard_output ? printed.text : printed.printer;
        const bool with_line = records <= kMostLineWriterRecords;
        const PairRow row = TimePair(commands, folder, file, pipe, bytes, with_line, runs,
                                     standard_output ? drain.path() : "/dev/null");
        const Figures& program = *row.figures[kProgram];
        std::printf("%-9d %-16.*s %-5s %9.2f %9.2f %9.2f %9.2f %9.2f", records,
                    static_cast<int>(pass.name.size()), pass.name.data(), IntoName(into),
                    program.cpu_seconds * 1e3, program.wall_seconds * 1e3,
                    row.figures[kBlock]->cpu_seconds * 1e3, row.cpu_ratio[kBlock],
                    row.wall_ratio_block);
        for (const std::size_t which : {kBlockCxx, kLine}) {
          if (row.figures[which]) {
            std::printf(" %9.2f %9.2f", row.figures[which]->cpu_seconds * 1e3,
                        row.cpu_ratio[which]);
          } else {
            std::printf(" %9s %9s", "-", "-");
          }
        }
        std::printf("\n");
      }
    }
  }
  Truncate(files.OutputFile("pair"));
  std::printf(
      "  x block: the program's CPU / the C block writer's, pair by pair (x wall: the same for "
      "wall time);\n  x C++: against the C block writer with the C++ runtime loaded, as every C++ "
      "program starts;\n  x line: against the C writer with one write a line; -|: --printer - "
      "with standard output the pipe\n  (its text for people; the C writers write the same "
      "text on /dev/stdout)\n");
  PrintStartUp(programs);
  PrintPeakMemory(programs, files, memory_sizes);
}

}  // namespace rollbook::bench
