#pragma once

#include <span>
#include <string>
#include <vector>

#include "tabular/table.h"

namespace rollbook {

// A table as CSV (RFC 4180): a header row of the column names, then one record a row, the
// fields joined by commas, a field holding a comma, a quote or a line break put in quotes with
// its quotes doubled, every record ended by CR LF. Numbers are plain signed decimals. The
// bytes go to `write` in pieces, the last of them at Finish.
class CsvWriter : public TableWriter {
 public:
  CsvWriter(std::span<const Column> columns, ByteSink write);

  void Row(std::span<const Cell> cells) override;
  void Finish() override { out_.Flush(); }

 private:
  Pieces out_;
};

}  // namespace rollbook
