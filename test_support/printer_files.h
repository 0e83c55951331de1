#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/failure.h"
#include "printer/make_printer_opener.h"
#include "test_support/temp_folder.h"

namespace rollbook::test_support {

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// How many write calls have been made so far, as the kernel counts them in `io_file` (a /proc
// io file); -1 when it cannot be read.
inline long WriteCallsIn(const std::filesystem::path& io_file) {
  std::ifstream io(io_file);
  std::string name;
  long value = 0;
  while (io >> name >> value) {
    if (name == "syscw:") return value;
  }
  return -1;
}

// The write calls of this thread so far.
inline long WriteCalls() { return WriteCallsIn("/proc/thread-self/io"); }

// The write calls of `process` so far.
inline long WriteCalls(pid_t process) {
  return WriteCallsIn("/proc/" + std::to_string(process) + "/io");
}

// More than a pipe or a pseudo-terminal holds before it must be read.
inline std::string ManyLines() {
  std::string bytes;
  for (int i = 0; bytes.size() < 200'000; ++i) bytes += "Line " + std::to_string(i) + "\r\n";
  return bytes;
}

// Printer options whose no-progress timeout is short enough for a test to wait through.
inline PrinterOptions ShortTimeout() {
  PrinterOptions options;
  options.no_progress_timeout = std::chrono::milliseconds(300);
  return options;
}

// Opens the printer of `setting`, writes `bytes` to it and sends them.
inline void PrintThrough(const std::string& setting, std::string_view bytes,
                         PrinterOptions options = {}) {
  const auto printer = MakePrinterOpener(setting, options)->Open();
  printer->Write(bytes);
  printer->Flush();
}

// What `action` throws as a Failure, read by `part`; "" when it throws none.
template <typename Action, typename Part>
std::string FailurePart(Action&& action, Part&& part) {
  try {
    action();
  } catch (const Failure& failure) {
    return part(failure);
  }
  return "";
}

// The stop message of the Failure that `action` throws; "" when it throws none.
template <typename Action>
std::string FailureOf(Action&& action) {
  return FailurePart(action, [](const Failure& failure) { return failure.message(); });
}

// The lines for standard error of the Failure that `action` throws; "" when it throws none.
template <typename Action>
std::string FailureLineOf(Action&& action) {
  return FailurePart(action, [](const Failure& failure) { return failure.StandardErrorText(); });
}

// A stand-in `lp` that records each job in its own folder: its arguments, one a line, in
// args.N and its input in job.N, N counting the jobs from 1. It talks on its stdout and stderr
// as the real one does, and ends with `exit_status`.
inline std::string RecordingLpScript(int exit_status = 0,
                                     const std::string& complaint = "lp: talking on stderr") {
  return "#!/bin/sh\n"
         "dir=$(dirname \"$0\")\n"
         "n=1\n"
         "while [ -e \"$dir/args.$n\" ]; do n=$((n + 1)); done\n"
         "printf '%s\\n' \"$@\" > \"$dir/args.$n\"\n"
         "cat > \"$dir/job.$n\"\n"
         "echo \"request id is Q-$n (0 file(s))\"\n"
         "printf '" +
         complaint + "\\n' >&2\nexit " + std::to_string(exit_status) + "\n";
}

}  // namespace rollbook::test_support
