#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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

// One value of a row: UTF-8 text in a text column, a whole number in a number column. The text
// is viewed where it lies (most fields are their own text in the record): it lives until the
// row is written.
using Cell = std::variant<std::string_view, std::int64_t>;

// `number` as a plain signed decimal.
inline void AppendDecimal(std::int64_t number, std::string& out) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Where a form written as a stream of bytes goes, piece by piece.
using ByteSink = std::function<void(std::string_view bytes)>;

// Bytes handed on to a ByteSink in pieces of about 64 KiB rather than row by row, so that a
// sink that makes a system call for each piece makes few. Text is appended to `text()`; Pass
// hands it on once a piece is full, Flush whatever there is.
class Pieces {
 public:
  explicit Pieces(ByteSink write) : write_(std::move(write)) {}

  std::string& text() { return pending_; }
  void Pass() {
    if (pending_.size() >= kPiece) Flush();
  }
  void Flush() {
    if (pending_.empty()) return;
    write_(pending_);
    pending_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  ByteSink write_;
  std::string pending_;
};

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

// Makes the writer of a table as a workbook of one worksheet named `worksheet_name`, `title`
// at the top of its printed pages (WorkbookWriter), written into `file`, a name the caller made
// for it. Failures throw Failure.
class WorkbookMaker {
 public:
  virtual ~WorkbookMaker() = default;

  virtual std::unique_ptr<TableWriter> Make(const std::string& file,
                                            std::string_view worksheet_name,
                                            std::string_view title,
                                            std::span<const Column> columns) const = 0;
};

}  // namespace rollbook
