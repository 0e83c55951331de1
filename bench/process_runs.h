#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rollbook::bench {

// The operating system's own account of a finished process.
struct Figures {
  double cpu_seconds = 0;  // user and system time
  double wall_seconds = 0;
  long peak_kib = 0;
};

// Runs the program in `folder`, its standard output `output` (opened for writing, not
// emptied; thrown away unless told); throws unless it ends with status 0, and kills it and
// throws, naming it, when it has not ended within minutes. Spawned without
// copying this process, which may hold the printer bytes of every pass: a fork would cost the
// child the copy of its page tables.
Figures RunProcess(const std::vector<std::string>& command, const std::filesystem::path& folder,
                   const std::filesystem::path& output = "/dev/null");

double Median(std::vector<double> values);

}  // namespace rollbook::bench
