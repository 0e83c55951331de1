#include "printer/make_printer_opener.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "base/failure.h"
#include "printer/character_device_printer.h"
#include "printer/file_printer.h"
#include "printer/gathering_printer.h"
#include "printer/pipe_printer.h"
#include "printer/printer_guard.h"
#include "printer/printer_path.h"
#include "printer/spooler_printer.h"
#include "printer/standard_output_printer.h"
#include "printer/whole_file_printer.h"

namespace rollbook {

namespace {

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
  SignalWatchedPrinter(std::unique_ptr<PrinterConnection> printer, EventLoop* loop,
                       std::string destination)
      : printer_(std::move(printer)), loop_(loop), destination_(std::move(destination)) {}

  void Write(std::string_view bytes) override {
    if (const auto signal = loop_ != nullptr ? loop_->Termination() : std::nullopt) {
      SendGatheredLines(bytes);
      throw ProgramEnd(EndReason::kSignal, *signal);
    }
    Naming(destination_, [&] { printer_->Write(bytes); });
  }
  std::size_t BlockSize() const override { return printer_->BlockSize(); }
  // The one signal check of every printer line.
  const std::atomic<bool>* StopFlag() const override {
    return loop_ != nullptr ? &loop_->termination_flag() : nullptr;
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
  EventLoop* loop_;
  std::string destination_;
};

// A path: what it reaches when the first byte is printed decides how it is written. A printer
// port takes each line as it comes; a file or a pipe takes the lines in blocks.
class PathOpener : public PrinterOpener {
 public:
  PathOpener(std::string path, PrinterOptions options)
      : path_(std::move(path)), options_(options) {}

  std::unique_ptr<PrinterConnection> Open() override {
    const OpenedPath opened = OpenPrinterPath(path_);
    // A file that does not exist yet is created, but not a device node: a printer port that
    // is not installed is unavailable, not a new file.
    if (!opened.object.valid()) {
      if (opened.in_device_folder) throw Failure("Device unavailable", SystemError{ENOENT});
      return OpenFile();
    }
    const mode_t type = opened.info.st_mode;
    if (S_ISREG(type)) return OpenFile();
    if (S_ISDIR(type)) throw Failure("Device unavailable", SystemError{EISDIR});
    if (!S_ISCHR(type) && !S_ISFIFO(type)) throw Failure("Device unavailable");
    RefuseOwnFiles(opened.object.get(), options_);
    UniqueFd fd = ReopenForWriting(opened, O_WRONLY | O_NONBLOCK);
    if (S_ISCHR(type)) return CharacterDevicePrinter::Open(std::move(fd), options_);
    return Gathered(PipePrinter::Open(std::move(fd), options_));
  }

 private:
  // The file printer opens the path afresh for every run.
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

class WholeFileOpener : public PrinterOpener {
 public:
  WholeFileOpener(std::string path, PrinterOptions options)
      : path_(std::move(path)), options_(std::move(options)) {}

  std::unique_ptr<PrinterConnection> Open() override {
    return WholeFilePrinter::Open(path_, options_);
  }

 private:
  std::string path_;
  PrinterOptions options_;
};

// Opens with `opener` and puts a signal watch around what it opened; its failures are named
// after `destination`.
class WatchingOpener : public PrinterOpener {
 public:
  WatchingOpener(std::unique_ptr<PrinterOpener> opener, EventLoop* loop, std::string destination)
      : opener_(std::move(opener)), loop_(loop), destination_(std::move(destination)) {}

  std::unique_ptr<PrinterConnection> Open() override {
    auto printer = Naming(destination_, [&] { return opener_->Open(); });
    return std::make_unique<SignalWatchedPrinter>(std::move(printer), loop_, destination_);
  }

 private:
  std::unique_ptr<PrinterOpener> opener_;
  EventLoop* loop_;
  std::string destination_;
};

}  // namespace

std::unique_ptr<PrinterOpener> MakePrinterOpener(const PrinterSetting& setting,
                                                 PrinterOptions options) {
  std::unique_ptr<PrinterOpener> opener;
  switch (setting.kind) {
    case PrinterSetting::Kind::kTextQueue:
      opener = std::make_unique<SpoolerOpener>(setting.target, SpoolerFormat::kText, options);
      break;
    case PrinterSetting::Kind::kRawQueue:
      opener = std::make_unique<SpoolerOpener>(setting.target, SpoolerFormat::kRaw, options);
      break;
    case PrinterSetting::Kind::kStandardOutput:
      opener = std::make_unique<StandardOutputOpener>(options);
      break;
    case PrinterSetting::Kind::kPath:
      opener = std::make_unique<PathOpener>(setting.target, options);
      break;
  }
  return std::make_unique<WatchingOpener>(std::move(opener), options.loop,
                                          DestinationName(setting));
}

std::unique_ptr<PrinterOpener> MakePdfFileOpener(const std::string& path, PrinterOptions options) {
  EventLoop* const loop = options.loop;
  return std::make_unique<WatchingOpener>(
      std::make_unique<WholeFileOpener>(path, std::move(options)), loop, EscapedSetting(path));
}

std::unique_ptr<PrinterOpener> MakePdfSpoolerOpener(const PrinterSetting& setting,
                                                    PrinterOptions options) {
  EventLoop* const loop = options.loop;
  return std::make_unique<WatchingOpener>(
      std::make_unique<SpoolerOpener>(setting.target, SpoolerFormat::kPdf, std::move(options)),
      loop, DestinationName(setting));
}

std::unique_ptr<PrinterOpener> MakePrinterOpener(const std::string& setting,
                                                 PrinterOptions options) {
  return MakePrinterOpener(ReadPrinterSetting(setting), std::move(options));
}

}  // namespace rollbook
