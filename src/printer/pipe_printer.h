#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "console/printer_channel.h"
#include "printer/printer_options.h"

namespace rollbook {

// The printer bytes written into a named pipe, for a program that reads them at the other end.
class PipePrinter : public PrinterConnection {
 public:
  // Throws Failure "Device unavailable" when the pipe cannot be opened, also when no program
  // is reading it.
  static std::unique_ptr<PipePrinter> Open(const std::string& path, PrinterOptions options);

  void Write(std::string_view bytes) override;

 private:
  PipePrinter(UniqueFd fd, PrinterOptions options) : fd_(std::move(fd)), options_(options) {}

  UniqueFd fd_;
  PrinterOptions options_;
};

}  // namespace rollbook
