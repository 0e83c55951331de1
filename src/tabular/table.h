#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace rollbook {

// One column of a table: its name, whether it holds text or numbers, and how many characters
// its widest value takes.
struct Column {
  enum class Kind { kText, kNumber };

  std::string_view name;
  Kind kind = Kind::kText;
  std::size_t width = 0;
};

// One value of a row: UTF-8 text in a text column, a whole number in a number column.
using Cell = std::variant<std::string, std::int64_t>;

// `number` as a plain signed decimal.
inline void AppendDecimal(std::int64_t number, std::string& out) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Where a form written as a stream of bytes goes, piece by piece.
using ByteSink = std::function<void(std::string_view bytes)>;

// A table written in one form, its column names first, then one row at a time. Failures throw
// Failure.
class TableWriter {
 public:
  virtual ~TableWriter() = default;

  // One row: a cell for each column, in the order of the columns.
  virtual void Row(std::span<const Cell> cells) = 0;
  // After the last row. A writer destroyed before it finished leaves nothing complete behind
  // where it can.
  virtual void Finish() = 0;
};

}  // namespace rollbook
