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

// Runs `step`; a failure on the way is named after the destination, for the line on standard
// error.
template <typename Step>
auto Naming(const std::string& destination, Step&& step) {
  try {
    return step();
  } catch (Failure& failure) {
    if (failure.subject().empty()) failure.set_subject("printer " + destination);
    throw;
  }
}

// Looks for a signal that ends the program after every printer line, whatever the printer,
// so that a long record pass ends within a line of it. The lines printed before the signal
// are still sent, as far as the printer takes them without waiting.
class SignalWatchedPrinter : public PrinterConnection {
 public:
  SignalWatchedPrinter(std::unique_ptr<PrinterConnection> printer, TerminationCheck termination,
                       std::string destination)
      : printer_(std::move(printer)),
        termination_(termination),
        destination_(std::move(destination)) {}

  void Write(std::string_view bytes) override {
    if (const auto signal = termination_ != nullptr ? termination_() : std::nullopt) {
      SendGatheredLines(bytes);
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
    Naming(destination_, [&] { printer_->Write(bytes); });
  }
  std::size_t BlockSize() const override { return printer_->BlockSize(); }
  // The one signal check of every printer line.
  bool StopPending() const override {
    return termination_ != nullptr && termination_().has_value();
  }
  void BeginRun(std::string_view name) override {
    Naming(destination_, [&] { printer_->BeginRun(name); });
  }
  void EndRun() override {
    Naming(destination_, [&] { printer_->EndRun(); });
  }
  void Flush() override {
    Naming(destination_, [&] { printer_->Flush(); });
  }

 private:
  // The program ends for the signal whatever the printer does now. `bytes`: the whole lines
  // printed before the signal was seen.
  void SendGatheredLines(std::string_view bytes) {
    try {
      printer_->Write(bytes);
      printer_->Flush();
    } catch (const Failure&) {
    } catch (const ProgramEnd&) {
    }
  }

  std::unique_ptr<PrinterConnection> printer_;
  TerminationCheck termination_;
  std::string destination_;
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
      const int error = errno;
      // A file that does not exist yet is created (a missing folder fails there), but not a
      // device node: a printer port that is not installed is unavailable, not a new file.
      if (error == ENOENT && !InDeviceFolder(target)) return OpenFile();
      throw Failure("Device unavailable", SystemError{error});
    }
    if (S_ISCHR(info.st_mode)) return CharacterDevicePrinter::Open(target, options_);
    if (S_ISFIFO(info.st_mode)) return Gathered(PipePrinter::Open(target, options_));
    if (S_ISREG(info.st_mode)) return OpenFile();
    if (S_ISDIR(info.st_mode)) throw Failure("Device unavailable", SystemError{EISDIR});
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

// Opens with `opener` and puts a signal watch around what it opened; its failures are named
// after `destination`.
class WatchingOpener : public PrinterOpener {
 public:
  WatchingOpener(std::unique_ptr<PrinterOpener> opener, TerminationCheck termination,
                 std::string destination)
      : opener_(std::move(opener)),
        termination_(termination),
        destination_(std::move(destination)) {}

  std::unique_ptr<PrinterConnection> Open() override {
    auto printer = Naming(destination_, [&] { return opener_->Open(); });
    return std::make_unique<SignalWatchedPrinter>(std::move(printer), termination_, destination_);
  }

 private:
  std::unique_ptr<PrinterOpener> opener_;
  TerminationCheck termination_;
  std::string destination_;
};

}  // namespace

std::string DestinationName(const std::string& setting) {
  return setting.empty() ? std::string("./") + kDefaultPrinterFile : setting;
}

std::string DestinationDescription(const std::string& setting) {
  const auto queue = [](std::string_view name) {
    return name.empty() ? std::string("the default CUPS queue")
                        : "the CUPS queue " + std::string(name);
  };
  if (setting.starts_with(kSpoolerPrefix)) {
    return setting + ", " + queue(std::string_view(setting).substr(kSpoolerPrefix.size())) +
           ", as plain text";
  }
  if (setting.starts_with(kRawSpoolerPrefix)) {
    return setting + ", " + queue(std::string_view(setting).substr(kRawSpoolerPrefix.size())) +
           ", as raw printer bytes";
  }
  return DestinationName(setting);
}

std::unique_ptr<PrinterOpener> MakePrinterOpener(const std::string& setting,
                                                 PrinterOptions options) {
  const auto watched = [&](std::unique_ptr<PrinterOpener> opener) {
    return std::make_unique<WatchingOpener>(std::move(opener), options.termination,
                                            DestinationName(setting));
  };
  if (setting.starts_with(kSpoolerPrefix)) {
    return watched(std::make_unique<SpoolerOpener>(setting.substr(kSpoolerPrefix.size()),
                                                   SpoolerFormat::kText, options));
  }
  if (setting.starts_with(kRawSpoolerPrefix)) {
    return watched(std::make_unique<SpoolerOpener>(setting.substr(kRawSpoolerPrefix.size()),
                                                   SpoolerFormat::kRaw, options));
  }
  return watched(
      std::make_unique<PathOpener>(setting.empty() ? kDefaultPrinterFile : setting, options));
}

}  // namespace rollbook
