#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  bool StopPending() const {
    const std::atomic<bool>* const flag = StopFlag();
    return flag != nullptr && flag->load(std::memory_order_relaxed);
  }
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
  bool is_open() const { return connection_ != nullptr; }

 private:
  // The length of the leading run of printable bytes (32 and above), eight bytes at a time: a
  // record field is almost always printable all through, and this is the inner loop of a
  // report.
  static std::size_t PrintableRun(std::string_view bytes) {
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
  // Whether every byte is printable (32 and above), without a branch on the bytes: sixteen at
  // a time where the processor has SSE2, else eight; the last piece may overlap the one before.
  static bool AllPrintable(std::string_view bytes) {
    const std::size_t size = bytes.size();
    const char* const data = bytes.data();
#if defined(__SSE2__)
    if (size >= 16) {
      const __m128i k32 = _mm_set1_epi8(32);
      const auto printable = [k32](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_cmpeq_epi8(_mm_max_epu8(v, k32), v);
      };
      __m128i all = printable(data + size - 16);
      for (std::size_t at = 0; at + 16 < size; at += 16)
        all = _mm_and_si128(all, printable(data + at));
      return _mm_movemask_epi8(all) == 0xFFFF;
    }
#endif
    if (size < 8) return PrintableRun(bytes) == size;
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
