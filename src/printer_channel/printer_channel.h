#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/byte_buffer.h"
#include "print_model/print_model.h"

namespace rollbook {

// Where the printer bytes go. Write takes all the bytes or throws Failure with the stop
// message of what went wrong. A connection may gather what it is given into blocks; Flush,
// EndRun and nothing else make it send them, and what is still gathered when it goes is lost.
class PrinterConnection {
 public:
  virtual ~PrinterConnection() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Sends what has been gathered: called before the operator is shown the screen or a key is
  // awaited, and before a stop.
  virtual void Flush() {}
  // The name of the run of printing (a report, a label run) whose bytes follow; told before
  // the run's first byte. A spooler titles its job with it.
  virtual void BeginRun(std::string_view /*name*/) {}
  // Ends the current run of printing; a spooler ends its job here.
  virtual void EndRun() {}
  // How many bytes of whole lines the connection takes in one Write: the channel gathers the
  // lines up to about this many before it hands them over. 0: each line as it ends, as a
  // printer port takes one write a line, each with its own timeout.
  virtual std::size_t BlockSize() const { return 0; }
  // The flag that is set once the lines gathered so far are to be handed over at once, as a
  // signal that ends the program has come; nullptr when no stop ever comes. Asked once, when
  // the connection opens: the flag is read after every line, so each look is one load.
  virtual const std::atomic<bool>* StopFlag() const { return nullptr; }
};

// Opens the printer destination when the first byte is printed; throws Failure when it cannot.
class PrinterOpener {
 public:
  virtual ~PrinterOpener() = default;
  virtual std::unique_ptr<PrinterConnection> Open() = 0;
};

// The printer side of the print model: an 80-column line whose column counts printable bytes,
// an automatic line end after the 80th, and CR LF line ends. The lines, and an open line at the
// end of a print statement, are handed to the connection once they fill its block (each line as
// it ends when the connection takes no blocks), and at once when the connection has a stop
// pending; the connection decides when the bytes reach the printer, SendWaiting makes every
// finished statement go now.
class PrinterChannel final : public PrintTarget {
 public:
  explicit PrinterChannel(PrinterOpener& opener) : opener_(opener) {}

  int CharactersOnLine() const override { return column_; }
  void Put(std::uint8_t byte) override;
  // The common case of a record pass in one piece: a field printable all through that leaves
  // the line short of full changes nothing but the column. Inline, as it runs for every item.
  [[gnu::always_inline]] void PutAll(std::string_view bytes) override {
    if (connection_ != nullptr && static_cast<int>(bytes.size()) < kWidth - column_ &&
        AllPrintable(bytes)) {
      pending_.Append(bytes);
      column_ += static_cast<int>(bytes.size());
      return;
    }
    PutInRuns(bytes);
  }
  // CR LF, and the line is done: handed over with its block.
  void LineEnd() override {
    if (Ready()) pending_.Append("\r\n");
    column_ = 0;
    Finish();
  }

  // Ends a printer statement: what it printed is handed over with its block.
  void Flush() {
    if (pending_.size() != finished_) Finish();
  }
  // Sends every statement printed so far to the printer.
  void SendWaiting();
  // Names the run of printing that follows; the connection is told before the run's first byte.
  void BeginRun(std::string_view name);
  void EndRun();
  // The end of the program: nothing more is sent.
  void Close();

 private:
  static bool IsPrintable(char byte) { return static_cast<std::uint8_t>(byte) >= 32; }
  // The length of the leading run of printable bytes (32 and above).
  static std::size_t PrintableRun(std::string_view bytes) {
    return static_cast<std::size_t>(std::ranges::find_if_not(bytes, IsPrintable) - bytes.begin());
  }
  // Whether every byte is printable, eight at a time and without a branch on the bytes: a
  // record field is almost always printable all through, and this is the inner loop of a
  // report (byte by byte, a record pass takes 5 to 11% longer). The last eight bytes may
  // overlap the word before them.
  static bool AllPrintable(std::string_view bytes) {
    const std::size_t size = bytes.size();
    if (size < 8) return std::ranges::all_of(bytes, IsPrintable);
    const char* const data = bytes.data();
    std::uint64_t found = BelowSpace(data + size - 8);
    for (std::size_t at = 0; at + 8 < size; at += 8) found |= BelowSpace(data + at);
    return found == 0;
  }
  // Nonzero when, and only when, one of the eight bytes at `at` is below 32.
  static std::uint64_t BelowSpace(const char* at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return (word - kOnes * 32) & ~word & kHighBits;
  }
  // What is waiting counts as finished, and a full block goes to the connection. When a stop
  // is pending, what was finished before goes at once and the connection ends the program.
  void Finish() {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) HandOverBeforeStop();
    finished_ = pending_.size();
    if (finished_ >= hand_over_at_) HandOver();
  }
  // Hands the connection what was finished when the stop was last seen not pending: the lines
  // printed before the signal came.
  void HandOverBeforeStop();
  // Writes the finished bytes to the connection; an open statement after them stays.
  void HandOver();
  // PutAll for any bytes: printable runs in one piece up to the 80th column, the rest by Put.
  void PutInRuns(std::string_view bytes);
  void Send(std::uint8_t byte);
  void SendAll(std::string_view bytes);
  // False once the channel is closed (which drops the connection); opens the connection with
  // the first byte.
  bool Ready() { return connection_ != nullptr || OpenUnlessClosed(); }
  bool OpenUnlessClosed();

  PrinterOpener& opener_;
  std::unique_ptr<PrinterConnection> connection_;
  // The connection's stop flag; nullptr for none, or no connection.
  const std::atomic<bool>* stop_ = nullptr;
  std::string run_name_;
  ByteBuffer pending_;
  // The bytes at the front of pending_ that finished lines and statements.
  std::size_t finished_ = 0;
  // The finished bytes that make a block for the connection: set when it opens.
  std::size_t hand_over_at_ = SIZE_MAX;
  int column_ = 0;
  bool closed_ = false;
};

}  // namespace rollbook
