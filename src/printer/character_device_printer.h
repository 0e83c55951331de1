#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "printer/printer_options.h"
#include "printer/write_all.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// A printer driven through its character device (a USB or parallel port printer). Writes never
// block: a printer that takes nothing for the no-progress timeout is not ready. Failures are
// explained by the printer's status where the driver reports one.
class CharacterDevicePrinter : public PrinterConnection {
 public:
  // Takes the device opened for writing. Throws Failure "Device unavailable" when it is no
  // character device or is the program's own terminal.
  static std::unique_ptr<CharacterDevicePrinter> Open(UniqueFd fd, PrinterOptions options);
  ~CharacterDevicePrinter() override;

  void Write(std::string_view bytes) override;

 private:
  CharacterDevicePrinter(UniqueFd fd, PrinterOptions options)
      : fd_(std::move(fd)), options_(options) {}

  std::string_view FailureMessage(const WriteResult& result) const;
  void Drain() const;

  UniqueFd fd_;
  PrinterOptions options_;
  bool last_write_ok_ = true;
};

}  // namespace rollbook
