#include "printer/character_device_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

#include "base/failure.h"
#include "printer/lp_status.h"
#include "printer/printer_guard.h"

namespace rollbook {

std::unique_ptr<CharacterDevicePrinter> CharacterDevicePrinter::Open(UniqueFd fd,
                                                                     PrinterOptions options) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISCHR(info.st_mode)) {
    throw Failure("Device unavailable");
  }
  RefuseOwnFiles(fd.get(), options);
  return std::unique_ptr<CharacterDevicePrinter>(
      new CharacterDevicePrinter(std::move(fd), options));
}

CharacterDevicePrinter::~CharacterDevicePrinter() {
  if (last_write_ok_) Drain();
}

// The USB printer driver drops what it has not sent yet when a non-blocking descriptor is
// closed; it reports writable once the last write has gone out. A signal that ends the
// program ends the wait.
void CharacterDevicePrinter::Drain() const {
  pollfd watch{fd_.get(), POLLOUT, 0};
  AwaitPrinter(options_.loop, watch, Deadline::FromNow(options_.no_progress_timeout));
}

void CharacterDevicePrinter::Write(std::string_view bytes) {
  const WriteResult result =
      WriteAll(fd_.get(), bytes, options_.no_progress_timeout, options_.loop);
  last_write_ok_ = result.ok();
  if (result.status == WriteResult::Status::kTerminated) {
    throw ProgramEnd(EndReason::kSignal, result.signal);
  }
  if (result.status == WriteResult::Status::kFailed) {
    throw Failure(std::string(FailureMessage(result)), SystemError{result.error});
  }
  if (!result.ok()) throw Failure(std::string(FailureMessage(result)));
}

std::string_view CharacterDevicePrinter::FailureMessage(const WriteResult& result) const {
  if (const auto status = ReadLpStatus(fd_.get())) {
    if (const auto message = LpStatusMessage(*status)) return *message;
  }
  if (result.status == WriteResult::Status::kTimedOut) return "Device timeout";
  switch (result.error) {
    // Both printer drivers use ENOSPC for paper out and for nothing else, so a device that
    // answers ENOSPC without a status to read (such as /dev/full) is taken to be out of paper.
    case ENOSPC:
      return "Out of paper";
    case ENODEV:
    case ENXIO:
      return "Device unavailable";
    case EIO:
      return result.hung_up ? "Device unavailable" : "Device I/O error";
    default:
      return "Device I/O error";
  }
}

}  // namespace rollbook
