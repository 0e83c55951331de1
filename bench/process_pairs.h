#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench_files.h"
#include "pipe_drain.h"

namespace rollbook::bench {

// Where the programs measured as whole processes are.
// How much longer than the linked floor the program's `--version` may take, wall and CPU.
inline constexpr double kStartUpGoal = 1.2;

struct Programs {
  std::filesystem::path rollbook;
  // The C reference writer of the same printer bytes (reference_writer.c).
  std::filesystem::path reference_writer;
  // The same linked with the C++ runtime as well: the floor of a program in C++.
  std::filesystem::path reference_writer_cxx;
  // A C++ program linking the program's libraries that prints one line: the floor of its start.
  std::filesystem::path linked_floor;
};

// The passes of the command line measured as whole processes: the arguments after `rollbook`,
// without the printer.
struct CommandPass {
  std::string_view name;
  std::vector<std::string> arguments;
};
std::span<const CommandPass> CommandPasses();

// The whole processes in pairs: each pass of the command line into a file and into `drain`'s
// pipe over each size, against the C writer of the same bytes in 64 KiB blocks and with one
// write a line, in turn, `runs` times each; the bytes are compared before anything is timed.
// Then the program's start-up against the linked floor (goal: within kStartUpGoal) and
// /bin/true, and its peak memory over a complete list of
// each of `memory_sizes` members. Prints the table; throws when the bytes differ.
void RunProcessPairs(const Programs& programs, const BenchFiles& files, PipeDrain& drain,
                     std::span<const int> sizes, std::span<const int> memory_sizes, int runs);

}  // namespace rollbook::bench
