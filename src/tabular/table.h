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

// The most bytes a whole number of a cell takes as a plain signed decimal.
inline constexpr std::size_t kDecimalRoom = 20;

// `number` as a plain signed decimal at `at`; returns the end of what it wrote.
inline char* PutDecimal(std::int64_t number, char* at) {
  return std::to_chars(at, at + kDecimalRoom, number).ptr;
}

// Where a form written as a stream of bytes goes, piece by piece.
using ByteSink = std::function<void(std::string_view bytes)>;

// Bytes handed on to a ByteSink in pieces of about 64 KiB rather than row by row, so that a
// sink that makes a system call for each piece makes few. A row is written straight into the
// piece: Room gives room for at most `size` more bytes, Keep takes the bytes up to `end` and
// hands the piece on once it is full; Flush hands on whatever there is.
class Pieces {
 public:
  explicit Pieces(ByteSink write) : write_(std::move(write)) {}

  char* Room(std::size_t size) {
    pending_.resize(kept_ + size);
    return pending_.data() + kept_;
  }
  void Keep(const char* end) {
    kept_ = static_cast<std::size_t>(end - pending_.data());
    if (kept_ >= kPiece) Flush();
  }
  void Flush() {
    if (kept_ == 0) return;
    write_(std::string_view(pending_.data(), kept_));
    kept_ = 0;
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  ByteSink write_;
  std::string pending_;  // the piece's bytes are its first kept_
  std::size_t kept_ = 0;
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
                                            std::string_view worksheet_name, std::string_view title,
                                            std::span<const Column> columns) const = 0;
};

}  // namespace rollbook
