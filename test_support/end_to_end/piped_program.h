#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "test_support/end_to_end/vterm_harness.h"
#include "test_support/temp_folder.h"

namespace rollbook::test_support {

// The built program with standard input and output redirected to pipes (standard error goes
// with the output), in a fresh temporary working directory. Every wait is bounded; the
// program is killed if still running when this ends.
class PipedProgram {
 public:
  static constexpr std::chrono::milliseconds kPatience{10'000};

  // `user_file`: the bytes of USERS.DAT. `printer`: ROLLBOOK_PRINTER, unset when nullopt.
  explicit PipedProgram(const std::string& user_file,
                        std::optional<std::string> printer = std::nullopt);
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Waits until the output holds the line `line` (without its '\n').
  bool WaitForLine(std::string_view line, std::chrono::milliseconds timeout = kPatience);
  void Send(std::string_view bytes);
  // End of file on the program's input.
  void CloseInput();
  void Signal(int signal);
  std::optional<ProgramExit> WaitForExit(std::chrono::milliseconds timeout = kPatience);
  const std::string& output() const { return output_; }

 private:
  bool Read(std::chrono::milliseconds timeout);

  TempFolder folder_;
  const std::filesystem::path& directory_ = folder_.path();
  int input_ = -1;
  int output_fd_ = -1;
  pid_t child_ = -1;
  std::optional<ProgramExit> exit_;
  std::string output_;
};

}  // namespace rollbook::test_support
