#pragma once

#include <filesystem>
#include <string>

namespace rollbook::bench {

// The benchmark's working files, all under one folder: a user file of each size (made from the
// sample members when missing) and the printer files the passes write.
class BenchFiles {
 public:
  explicit BenchFiles(std::filesystem::path folder);

  // `records`/USERS.DAT, written from the sample members when it is not there yet.
  std::filesystem::path UserFile(int records) const;
  // A printer file for the benchmark `name`; emptied by the caller before each use.
  std::filesystem::path OutputFile(const std::string& name) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Empties the file, creating it when missing.
void Truncate(const std::filesystem::path& path);

// The whole file in memory.
std::string ReadWhole(const std::filesystem::path& path);

}  // namespace rollbook::bench
