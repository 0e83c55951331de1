#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rollbook {

// Told when the cursor leaves a row the program has written on, so that a plain-text view
// (output redirected to a file) can write that row as one line.
class RowObserver {
 public:
  virtual ~RowObserver() = default;
  virtual void RowDone(std::string_view cp437_row) = 0;
};

// The 80x25 text screen the operator sees: cells of code page 437 bytes and a cursor. Rows and
// columns count from 1. Column 81 means the row is full: the next character wraps first.
// Line ends scroll the window of rows 1 to 24; row 25 is reached only by Locate.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kScrollBottom = 24;

  Screen();

  void Clear();
  // Moves the cursor; the caller has checked the range.
  void Locate(int row, int column);
  // Writes one character at the cursor, wrapping first when the row is full.
  void Put(std::uint8_t byte);
  void LineEnd();
  void Beep() { ++beeps_; }

  // While set, line ends on row 24 move to row 25 and a line end on row 25 scrolls all 25
  // rows: the stop messages are written outside the scrolling window.
  void set_whole_screen_scroll(bool on) { whole_screen_scroll_ = on; }
  void set_observer(RowObserver* observer) { observer_ = observer; }

  int row() const { return row_; }
  int column() const { return column_; }
  // The cursor's row holds text the observer has not been told of yet.
  bool row_pending() const { return row_touched_; }
  std::uint8_t At(int row, int column) const { return cells_[Index(row, column)]; }
  // The 80 bytes of a row.
  std::string_view Row(int row) const;
  // The row without its trailing blanks.
  std::string RowText(int row) const;
  // All 25 rows, trailing blanks removed, each ended by '\n': the golden form of tests.
  std::string Render() const;

  // Counters that let a painter or an editor notice what changed since it last looked.
  std::uint64_t version() const { return version_; }
  std::uint64_t scrolls() const { return scrolls_; }
  std::uint64_t beeps() const { return beeps_; }

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void ScrollUp(int bottom_row);
  void LeaveRow();

  std::array<std::uint8_t, kRows * kColumns> cells_;
  int row_ = 1;
  int column_ = 1;
  bool row_touched_ = false;
  bool whole_screen_scroll_ = false;
  RowObserver* observer_ = nullptr;
  std::uint64_t version_ = 0;
  std::uint64_t scrolls_ = 0;
  std::uint64_t beeps_ = 0;
};

}  // namespace rollbook
