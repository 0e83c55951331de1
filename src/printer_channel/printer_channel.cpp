#include "printer_channel/printer_channel.h"

#include <algorithm>

namespace rollbook {

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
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

namespace {

// The room kept in a block for the line that would fill it: the lines are handed over once
// they come this close to the connection's block size.
constexpr std::size_t kRoomForALine = 512;

std::size_t HandOverAt(std::size_t block_size) {
  if (block_size == 0) return 1;
  return block_size > 2 * kRoomForALine ? block_size - kRoomForALine : block_size;
}

}  // namespace

bool PrinterChannel::OpenUnlessClosed() {
  if (closed_) return false;
  connection_ = opener_.Open();
  stop_ = connection_->StopFlag();
  hand_over_at_ = HandOverAt(connection_->BlockSize());
  if (!run_name_.empty()) connection_->BeginRun(run_name_);
  return true;
}

namespace {

// The bytes handed over count as sent even when the connection refuses them: nothing is
// retried. The buffer keeps its room for the next block.
struct DropAfterWrite {
  ByteBuffer& bytes;
  std::size_t& finished;
  ~DropAfterWrite() {
    bytes.DropFront(finished);
    finished = 0;
  }
};

}  // namespace

void PrinterChannel::HandOver() {
  if (finished_ == 0 || connection_ == nullptr) return;
  const DropAfterWrite drop{pending_, finished_};
  connection_->Write(pending_.view().substr(0, finished_));
}

// Also with nothing finished: the write is where the connection ends the program.
void PrinterChannel::HandOverBeforeStop() {
  const DropAfterWrite drop{pending_, finished_};
  connection_->Write(pending_.view().substr(0, finished_));
}

// A print statement still open stays in the channel: what a stop cuts short is not sent.
void PrinterChannel::SendWaiting() {
  if (connection_ == nullptr) return;
  HandOver();
  connection_->Flush();
}

void PrinterChannel::BeginRun(std::string_view name) {
  run_name_ = name;
  if (connection_ == nullptr) return;
  HandOver();
  connection_->BeginRun(run_name_);
}

void PrinterChannel::EndRun() {
  Flush();
  HandOver();
  if (connection_ != nullptr) connection_->EndRun();
}

void PrinterChannel::Close() {
  pending_.clear();
  finished_ = 0;
  connection_.reset();
  stop_ = nullptr;
  hand_over_at_ = SIZE_MAX;
  closed_ = true;
}

}  // namespace rollbook
