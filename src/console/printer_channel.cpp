#include "console/printer_channel.h"

namespace rollbook {

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kBackspace = 8;
}  // namespace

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

void PrinterChannel::LineEnd() {
  Send(kCarriageReturn);
  Send(kLineFeed);
  column_ = 0;
  Flush();
}

void PrinterChannel::Send(std::uint8_t byte) {
  if (closed_) return;
  if (device_ == nullptr) device_ = opener_.Open();
  pending_ += static_cast<char>(byte);
}

void PrinterChannel::Flush() {
  if (pending_.empty() || device_ == nullptr) return;
  // The bytes count as sent even when the device refuses them: nothing is retried.
  std::string bytes;
  bytes.swap(pending_);
  device_->Write(bytes);
}

void PrinterChannel::EndRun() {
  Flush();
  if (device_ != nullptr) device_->EndRun();
}

void PrinterChannel::Close() {
  pending_.clear();
  device_.reset();
  closed_ = true;
}

}  // namespace rollbook
