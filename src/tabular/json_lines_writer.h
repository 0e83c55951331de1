#pragma once

#include <span>
#include <string>
#include <vector>

#include "tabular/table.h"

namespace rollbook {

// A table as JSON Lines: one object a row on a line of its own, ended by LF, the column names
// as its keys in the order of the columns; text as JSON strings (the quote, the backslash and
// the control characters escaped, everything else as its UTF-8 bytes), numbers as JSON numbers.
// The bytes go to `write` in pieces, the last of them at Finish.
class JsonLinesWriter : public TableWriter {
 public:
  JsonLinesWriter(std::span<const Column> columns, ByteSink write);

  void Row(std::span<const Cell> cells) override;
  void Finish() override { out_.Flush(); }

 private:
  Pieces out_;
  std::vector<std::string> keys_;  // each column's name as a quoted key and its colon
};

}  // namespace rollbook
