/*
 * Lays out a benchmark's files under one folder, each user file in a subfolder named for its
 * record count and reused while its size fits, printer files in `out`.
 */
#include "bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/sample_users.h"
#include "userfile/user_record.h"

namespace rollbook::bench {

BenchFiles::BenchFiles(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_ / "out");
}

std::filesystem::path BenchFiles::UserFile(int records) const {
  const auto folder = folder_ / std::to_string(records);
  const auto path = folder / "USERS.DAT";
  const auto wanted = static_cast<std::uintmax_t>(records) * UserRecord::kSize;
  std::error_code error;
  // For a missing file file_size gives the largest uintmax_t, which never equals `wanted`, so
  // absent and wrongly sized files are both written anew.
  if (std::filesystem::file_size(path, error) != wanted) {
    std::filesystem::create_directories(folder);
    WriteSampleUserFile(path, records, ExistingFile::kReplace);
  }
  return path;
}

std::filesystem::path BenchFiles::OutputFile(const std::string& name) const {
  std::string file = name;
  // A slash would point into a subfolder that is not created here, so `a/b` becomes `out/a_b.txt`.
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  return folder_ / "out" / (file + ".txt");
}

void Truncate(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot empty " + path.string());
  ::close(fd);
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace rollbook::bench
