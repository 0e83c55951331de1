#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "console/printer_channel.h"
#include "printer/printer_options.h"

namespace rollbook {

// A document written to a file whole or not at all: the bytes go to a temporary file in the
// target's folder, which takes the target's name only when the run ends (EndRun). A run that
// does not end leaves the target as it was and removes the temporary file. A file already at
// the target's name keeps its permissions; a new one is made readable by all (0644).
class WholeFilePrinter : public PrinterConnection {
 public:
  // Throws Failure, named after `path`, when the folder cannot take a new file, or the target
  // is a folder, something other than a regular file, or the user file.
  static std::unique_ptr<WholeFilePrinter> Open(const std::string& path,
                                                const PrinterOptions& options);
  WholeFilePrinter(const WholeFilePrinter&) = delete;
  WholeFilePrinter& operator=(const WholeFilePrinter&) = delete;
  ~WholeFilePrinter() override;

  void Write(std::string_view bytes) override;
  // Puts the file in its place; once done, later writes start no new file.
  void EndRun() override;

 private:
  WholeFilePrinter(std::string path, std::string temporary, UniqueFd fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(std::move(fd)) {}

  [[noreturn]] void Fail(std::string message, int error) const;

  std::string path_;
  std::string temporary_;
  UniqueFd fd_;
};

}  // namespace rollbook
