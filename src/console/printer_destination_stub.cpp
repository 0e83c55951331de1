// Temporary: appends to a file.
#include <cstdio>

#include "console/failure.h"
#include "console/printer_destination.h"

namespace rollbook {
namespace {
class FileDevice : public PrinterDevice {
 public:
  explicit FileDevice(std::FILE* file) : file_(file) {}
  ~FileDevice() override { std::fclose(file_); }
  void Write(std::string_view bytes) override {
    // fwrite may take only part of the bytes, so a short count stops with the same Failure as none
    // at all; an empty `bytes` gives 0 and passes.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw Failure("Device I/O error");
    // Without this, stdio could hold the bytes back until the destructor's fclose.
    std::fflush(file_);
  }
 private:
  std::FILE* file_;
};
class FileOpener : public PrinterOpener {
 public:
  explicit FileOpener(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<PrinterDevice> Open() override {
    // Append mode creates a missing file and keeps what is already in an existing one.
    std::FILE* file = std::fopen(path_.c_str(), "ab");
    if (!file) throw Failure("Device unavailable");
    return std::make_unique<FileDevice>(file);
  }
 private:
  std::string path_;
};
}  // namespace
std::unique_ptr<PrinterOpener> PrinterDestination(const std::string& setting) {
  return std::make_unique<FileOpener>(setting.empty() ? kDefaultPrinterFile : setting);
}
}  // namespace rollbook
