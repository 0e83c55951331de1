#include "printer/standard_output_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cwchar>
#include <string>

#include "base/cp437.h"
#include "base/failure.h"
#include "printer/spooler_printer.h"
#include "printer/write_all.h"

namespace rollbook {

namespace {

// A reader may page through a report for as long as they like.
constexpr std::chrono::hours kReaderPatience{24};

[[noreturn]] void StandardOutputFailed(int error) {
  Failure failure("Device I/O error", SystemError{error});
  failure.set_subject("standard output");
  throw failure;
}

// The character of a code page 437 byte in the locale, '?' where the locale has none.
void AppendInLocale(std::uint8_t byte, std::string& out) {
  if (byte < 0x80) {
    if (byte != 0) out += static_cast<char>(byte);
    return;
  }
  std::mbstate_t state{};
  char character[MB_LEN_MAX];
  const std::size_t length =
      std::wcrtomb(character, static_cast<wchar_t>(Cp437ToUnicode(byte)), &state);
  if (length == static_cast<std::size_t>(-1)) {
    out += '?';
  } else {
    out.append(character, length);
  }
}

class StandardOutputPrinter : public PrinterConnection {
 public:
  StandardOutputPrinter(bool as_text, TerminationCheck termination)
      : as_text_(as_text), termination_(termination) {}

  void Write(std::string_view bytes) override {
    if (!as_text_) {
      WriteStandardOutput(bytes, termination_);
      return;
    }
    std::string text;
    for (const char byte : line_ends_.Convert(bytes)) {
      AppendInLocale(static_cast<std::uint8_t>(byte), text);
    }
    WriteStandardOutput(text, termination_);
  }
  void EndRun() override {
    if (as_text_) WriteStandardOutput(line_ends_.Finish(), termination_);
  }

 private:
  bool as_text_;
  TerminationCheck termination_;
  LineFeedEnds line_ends_;
};

}  // namespace

void WriteStandardOutput(std::string_view bytes, TerminationCheck termination) {
  if (bytes.empty()) return;
  const WriteResult result = WriteAll(STDOUT_FILENO, bytes, kReaderPatience, termination);
  if (result.status == WriteResult::Status::kTerminated) {
    throw ProgramEnd(EndReason::kSignal, result.signal);
  }
  if (result.status == WriteResult::Status::kFailed && result.error == EPIPE) {
    throw ProgramEnd(EndReason::kNormal);
  }
  if (result.status == WriteResult::Status::kFailed) StandardOutputFailed(result.error);
  if (!result.ok()) StandardOutputFailed(EIO);
}

bool StandardOutputOpen() { return ::fcntl(STDOUT_FILENO, F_GETFD) != -1; }

std::unique_ptr<PrinterConnection> StandardOutputOpener::Open() {
  if (!options_.standard_output) throw Failure("Device unavailable");
  if (!StandardOutputOpen()) StandardOutputFailed(EBADF);
  return std::make_unique<StandardOutputPrinter>(::isatty(STDOUT_FILENO) == 1,
                                                 options_.termination);
}

}  // namespace rollbook
