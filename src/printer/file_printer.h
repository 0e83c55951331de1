#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "printer/printer_options.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// The printer bytes appended to a regular file, which is created when it does not exist. The
// file is open for one run of printing at a time: each run opens it again at its first line,
// so a file removed or renamed between runs (to collect a report) is made afresh.
class FilePrinter : public PrinterConnection {
 public:
  // Throws Failure "Device unavailable" when the file cannot be opened or created (a missing
  // folder, no permission), the path names something other than a regular file, or the file
  // is the user file.
  static std::unique_ptr<FilePrinter> Open(const std::string& path, PrinterOptions options);

  void Write(std::string_view bytes) override;
  void EndRun() override;

 private:
  FilePrinter(std::string path, PrinterOptions options, UniqueFd fd)
      : path_(std::move(path)), options_(std::move(options)), fd_(std::move(fd)) {}

  static UniqueFd OpenFile(const std::string& path, const PrinterOptions& options);

  std::string path_;
  PrinterOptions options_;
  UniqueFd fd_;
};

}  // namespace rollbook
