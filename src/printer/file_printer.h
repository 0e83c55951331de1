#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "console/printer_channel.h"
#include "printer/printer_destination.h"

namespace rollbook {

// The printer bytes appended to a regular file, which is created when it does not exist.
class FilePrinter : public PrinterDevice {
 public:
  // Throws Failure "Device unavailable" when the file cannot be opened or created (a missing
  // folder, no permission) or the path names something other than a regular file.
  static std::unique_ptr<FilePrinter> Open(const std::string& path, PrinterOptions options);

  void Write(std::string_view bytes) override;

 private:
  explicit FilePrinter(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace rollbook
