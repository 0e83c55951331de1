#include "printer/make_printer_opener.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "base/failure.h"
#include "printer/character_device_printer.h"
#include "printer/file_printer.h"
#include "printer/gathering_printer.h"
#include "printer/pipe_printer.h"
#include "printer/printer_path.h"
#include "printer/spooler_printer.h"

namespace rollbook {

namespace {

constexpr std::string_view kSpoolerPrefix = "lp:";
constexpr std::string_view kRawSpoolerPrefix = "lp-raw:";

std::unique_ptr<PrinterConnection> Gathered(std::unique_ptr<PrinterConnection> printer,
                                            std::size_t block_size = kMostGathered) {
  return std::make_unique<GatheringPrinter>(std::move(printer), block_size);
}

// Looks for a signal that ends the program before every printer line, whatever the printer,
// so that a long record pass ends within a line of it. The lines gathered before the signal
// are still sent, as far as the printer takes them without waiting.
class SignalWatchedPrinter : public PrinterConnection {
 public:
  SignalWatchedPrinter(std::unique_ptr<PrinterConnection> printer, TerminationCheck termination)
      : printer_(std::move(printer)), termination_(termination) {}

  void Write(std::string_view bytes) override {
    if (const auto signal = termination_()) {
      SendGatheredLines();
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
    printer_->Write(bytes);
  }
  void Flush() override { printer_->Flush(); }
  void BeginRun(std::string_view name) override { printer_->BeginRun(name); }
  void EndRun() override { printer_->EndRun(); }

 private:
  // The program ends for the signal whatever the printer does now.
  void SendGatheredLines() {
    try {
      printer_->Flush();
    } catch (const Failure&) {
    } catch (const ProgramEnd&) {
    }
  }

  std::unique_ptr<PrinterConnection> printer_;
  TerminationCheck termination_;
};

// A path: what it names when the first byte is printed decides how it is written. A printer
// port takes each line as it comes; a file or a pipe takes the lines in blocks.
class PathOpener : public PrinterOpener {
 public:
  PathOpener(std::string path, PrinterOptions options)
      : path_(std::move(path)), options_(options) {}

  std::unique_ptr<PrinterConnection> Open() override {
    const std::string target = FollowPrinterLinks(path_);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
      // A file that does not exist yet is created (a missing folder fails there), but not a
      // device node: a printer port that is not installed is unavailable, not a new file.
      if (errno == ENOENT && !InDeviceFolder(target)) return OpenFile();
      throw Failure("Device unavailable");
    }
    if (S_ISCHR(info.st_mode)) return CharacterDevicePrinter::Open(target, options_);
    if (S_ISFIFO(info.st_mode)) return Gathered(PipePrinter::Open(target, options_), PIPE_BUF);
    if (S_ISREG(info.st_mode)) return OpenFile();
    throw Failure("Device unavailable");
  }

 private:
  // The file printer opens the path afresh for every run, following its links each time.
  std::unique_ptr<PrinterConnection> OpenFile() const {
    return Gathered(FilePrinter::Open(path_, options_));
  }

  std::string path_;
  PrinterOptions options_;
};

class SpoolerOpener : public PrinterOpener {
 public:
  // `queue`: empty for the system's default queue.
  SpoolerOpener(std::string queue, SpoolerFormat format, PrinterOptions options)
      : queue_(std::move(queue)), format_(format), options_(std::move(options)) {}

  std::unique_ptr<PrinterConnection> Open() override {
    if (queue_.empty()) {
      return Gathered(std::make_unique<SpoolerPrinter>(std::nullopt, format_, options_));
    }
    if (!IsQueueName(queue_)) throw Failure("Device unavailable");
    return Gathered(std::make_unique<SpoolerPrinter>(queue_, format_, options_));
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
