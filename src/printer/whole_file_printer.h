#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "printer/printer_options.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// A document written to a file whole or not at all: the bytes go to a temporary file in the
// target's folder, which takes the target's name only when the run ends (EndRun). A run that
// does not end leaves the target as it was and removes the temporary file. The path is walked
// name by name as a printer path is (OpenPrinterPath): a link of another user on the way is
// refused, one's own is followed, and the file at its end is replaced. A file replaced keeps
// its permissions; a new one is made readable by all (0644).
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
  WholeFilePrinter(std::string path, UniqueFd folder, std::string name, std::string temporary,
                   UniqueFd fd)
      : path_(std::move(path)),
        folder_(std::move(folder)),
        name_(std::move(name)),
        temporary_(std::move(temporary)),
        fd_(std::move(fd)) {}

  [[noreturn]] void Fail(std::string message, int error) const;

  std::string path_;
  UniqueFd folder_;
  std::string name_;
  std::string temporary_;
  UniqueFd fd_;
};

}  // namespace rollbook
