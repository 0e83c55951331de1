#include "printer/make_printer_opener.h"

#include <errno.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "base/failure.h"
#include "printer/character_device_printer.h"
#include "printer/file_printer.h"
#include "printer/pipe_printer.h"
#include "printer/spooler_printer.h"

namespace rollbook {

namespace {

constexpr std::string_view kSpoolerPrefix = "lp:";
constexpr std::string_view kRawSpoolerPrefix = "lp-raw:";

constexpr std::string_view kDeviceFolder = "/dev/";

bool IsDevicePath(std::string_view path) { return path.starts_with(kDeviceFolder); }

// Looks for a signal that ends the program before every printer line, whatever the printer,
// so that a long record pass ends within a line of it.
class SignalWatchedPrinter : public PrinterConnection {
 public:
  SignalWatchedPrinter(std::unique_ptr<PrinterConnection> printer, TerminationCheck termination)
      : printer_(std::move(printer)), termination_(termination) {}

  void Write(std::string_view bytes) override {
    if (const auto signal = termination_ != nullptr ? termination_() : std::nullopt) {
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
    printer_->Write(bytes);
  }
  void BeginRun(std::string_view name) override { printer_->BeginRun(name); }
  void EndRun() override { printer_->EndRun(); }

 private:
  std::unique_ptr<PrinterConnection> printer_;
  TerminationCheck termination_;
};

// A path: what it names when the first byte is printed decides how it is written.
class PathOpener : public PrinterOpener {
 public:
  PathOpener(std::string path, PrinterOptions options)
      : path_(std::move(path)), options_(options) {}

  std::unique_ptr<PrinterConnection> Open() override {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
      // A file that does not exist yet is created (a missing folder fails there), but not a
      // device node: a printer port that is not installed is unavailable, not a new file.
      if (errno == ENOENT && !IsDevicePath(path_)) return FilePrinter::Open(path_, options_);
      throw Failure("Device unavailable");
    }
    if (S_ISCHR(info.st_mode)) return CharacterDevicePrinter::Open(path_, options_);
    if (S_ISFIFO(info.st_mode)) return PipePrinter::Open(path_, options_);
    if (S_ISREG(info.st_mode)) return FilePrinter::Open(path_, options_);
    throw Failure("Device unavailable");
  }

 private:
  std::string path_;
  PrinterOptions options_;
};

class SpoolerOpener : public PrinterOpener {
 public:
  // `queue`: empty for the system's default queue.
  SpoolerOpener(std::string queue, SpoolerFormat format, PrinterOptions options)
      : queue_(std::move(queue)), format_(format), options_(std::move(options)) {}

  std::unique_ptr<PrinterConnection> Open() override {
    if (queue_.empty()) return std::make_unique<SpoolerPrinter>(std::nullopt, format_, options_);
    if (!IsQueueName(queue_)) throw Failure("Device unavailable");
    return std::make_unique<SpoolerPrinter>(queue_, format_, options_);
  }

 private:
  std::string queue_;
  SpoolerFormat format_;
  PrinterOptions options_;
};

// Opens with `opener` and puts a signal watch around what it opened.
class WatchingOpener : public PrinterOpener {
 public:
  WatchingOpener(std::unique_ptr<PrinterOpener> opener, TerminationCheck termination)
      : opener_(std::move(opener)), termination_(termination) {}

  std::unique_ptr<PrinterConnection> Open() override {
    auto printer = opener_->Open();
    if (termination_ == nullptr) return printer;
    return std::make_unique<SignalWatchedPrinter>(std::move(printer), termination_);
  }

 private:
  std::unique_ptr<PrinterOpener> opener_;
  TerminationCheck termination_;
};

}  // namespace

std::unique_ptr<PrinterOpener> MakePrinterOpener(const std::string& setting,
                                                 PrinterOptions options) {
  if (setting.starts_with(kSpoolerPrefix)) {
    return std::make_unique<WatchingOpener>(
        std::make_unique<SpoolerOpener>(setting.substr(kSpoolerPrefix.size()), SpoolerFormat::kText,
                                        options),
        options.termination);
  }
  if (setting.starts_with(kRawSpoolerPrefix)) {
    return std::make_unique<WatchingOpener>(
        std::make_unique<SpoolerOpener>(setting.substr(kRawSpoolerPrefix.size()),
                                        SpoolerFormat::kRaw, options),
        options.termination);
  }
  return std::make_unique<WatchingOpener>(
      std::make_unique<PathOpener>(setting.empty() ? kDefaultPrinterFile : setting, options),
      options.termination);
}

}  // namespace rollbook
