#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/end_to_end/vterm_harness.h"

namespace rollbook::test_support {

// The built program run to its end with `arguments` in `folder`: standard input a terminal of
// the test's own (so that its modes can be compared), standard output and error into files
// elsewhere, or standard output into `output_path` when given. ROLLBOOK_PRINTER is unset
// unless `environment` sets it.
struct PlainRun {
  int status = -1;
  std::string out;
  std::string err;
  bool modes_unchanged = false;
};

PlainRun RunToEnd(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const Environment& environment = {}, const char* output_path = nullptr);
// The same with another build of the program, at `program`.
PlainRun RunProgramToEnd(const char* program, const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments,
                         const Environment& environment = {}, const char* output_path = nullptr);

// True when `folder` holds nothing.
bool IsEmpty(const std::filesystem::path& folder);

}  // namespace rollbook::test_support
