#include "console/printer_channel.h"

#include <algorithm>
#include <cstring>

namespace rollbook {

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBackspace = 8;

}  // namespace

// Eight bytes at a time: a record field is almost always printable all through, and this is
// the inner loop of a report.
std::size_t PrinterChannel::PrintableRun(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t run = 0;
  for (; run + 8 <= bytes.size(); run += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + run, 8);
    // Nonzero when, and only when, one of the eight bytes is below 32.
    if (((word - kOnes * 32) & ~word & kHighBits) != 0) break;
  }
  while (run < bytes.size() && static_cast<std::uint8_t>(bytes[run]) >= 32) ++run;
  return run;
}

void PrinterChannel::Put(std::uint8_t byte) {
  Send(byte);
  if (byte >= 32) {
    ++column_;
  } else if (byte == kCarriageReturn) {
    column_ = 0;
  } else if (byte == kBackspace && column_ > 0) {
    --column_;
  }
  if (byte >= 32 && column_ == kWidth) LineEnd();
}

// A run of printable bytes that leaves the line short of full changes nothing but the column,
// so it is taken in one piece; every other byte goes through Put.
void PrinterChannel::PutInRuns(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room =
        column_ < kWidth - 1 ? static_cast<std::size_t>(kWidth - 1 - column_) : 0;
    const std::size_t run = PrintableRun(bytes.substr(0, std::min(bytes.size(), room)));
    if (run == 0) {
      Put(static_cast<std::uint8_t>(bytes.front()));
      bytes.remove_prefix(1);
      continue;
    }
    SendAll(bytes.substr(0, run));
    column_ += static_cast<int>(run);
    bytes.remove_prefix(run);
  }
}

void PrinterChannel::Send(std::uint8_t byte) {
  const char text = static_cast<char>(byte);
  if (Ready()) pending_.Append({&text, 1});
}

void PrinterChannel::SendAll(std::string_view bytes) {
  if (Ready()) pending_.Append(bytes);
}

bool PrinterChannel::OpenUnlessClosed() {
  if (closed_) return false;
  connection_ = opener_.Open();
  if (!run_name_.empty()) connection_->BeginRun(run_name_);
  return true;
}

void PrinterChannel::Flush() {
  if (pending_.empty() || connection_ == nullptr) return;
  // The bytes count as sent even when the connection refuses them: nothing is retried. The buffer
  // keeps its room for the next line.
  struct ClearAfterWrite {
    ByteBuffer& bytes;
    ~ClearAfterWrite() { bytes.clear(); }
  } clear{pending_};
  connection_->Write(pending_.view());
}

// A print statement still open stays in the channel: what a stop cuts short is not sent.
void PrinterChannel::SendWaiting() {
  if (connection_ != nullptr && !closed_) connection_->Flush();
}

void PrinterChannel::BeginRun(std::string_view name) {
  run_name_ = name;
  if (connection_ != nullptr && !closed_) connection_->BeginRun(run_name_);
}

void PrinterChannel::EndRun() {
  Flush();
  if (connection_ != nullptr) connection_->EndRun();
}

void PrinterChannel::Close() {
  pending_.clear();
  connection_.reset();
  closed_ = true;
}

}  // namespace rollbook
