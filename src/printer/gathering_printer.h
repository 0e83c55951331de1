#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/byte_buffer.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// The most a printer destination gathers before it writes.
inline constexpr std::size_t kMostGathered = 64 * 1024;

// Gathers the printer's lines into blocks of at most `block_size` bytes and hands each block
// to `printer` in one write: when the next line would not fit, on Flush and at the end of a
// run. A block always ends where a write given to it ended, so a block that is never written
// leaves whole lines behind. A block that the printer refuses counts as sent, as a line does.
// Bytes that make at least half a block by themselves, handed over while nothing is gathered
// (the printer channel gathers its lines into blocks of this size), are written as they are.
class GatheringPrinter : public PrinterConnection {
 public:
  GatheringPrinter(std::unique_ptr<PrinterConnection> printer, std::size_t block_size);

  void Write(std::string_view bytes) override;
  void Flush() override;
  void BeginRun(std::string_view name) override;
  void EndRun() override;
  std::size_t BlockSize() const override { return block_size_; }

 private:
  std::unique_ptr<PrinterConnection> printer_;
  std::size_t block_size_;
  ByteBuffer gathered_;
};

}  // namespace rollbook
