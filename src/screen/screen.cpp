/*
 * Keeps the screen as one flat array of cells with a cursor, and hands finished rows to an
 * observer. A row must be reported before its cells or the cursor change, because the observer
 * gets the text of the current row.
 */
#include "screen/screen.h"

#include <algorithm>

namespace rollbook {

Screen::Screen() { cells_.fill(' '); }

void Screen::Clear() {
  LeaveRow();
  cells_.fill(' ');
  row_ = 1;
  column_ = 1;
  ++version_;
}

void Screen::Locate(int row, int column) {
  if (row != row_) LeaveRow();
  row_ = row;
  column_ = column;
  ++version_;
}

void Screen::Put(std::uint8_t byte) {
  // The wrap waits for the next character: after 80 of them column_ is 81, and a line end then
  // moves down only one row.
  if (column_ > kColumns) LineEnd();
  cells_[Index(row_, column_)] = byte;
  ++column_;
  row_touched_ = true;
  ++version_;
}

void Screen::LineEnd() {
  LeaveRow();
  column_ = 1;
  ++version_;
  if (row_ < kScrollBottom || (whole_screen_scroll_ && row_ == kScrollBottom)) {
    ++row_;
  } else if (row_ == kScrollBottom) {
    ScrollUp(kScrollBottom);
  } else {
    ScrollUp(kRows);
  }
}

void Screen::ScrollUp(int bottom_row) {
  const auto first = cells_.begin();
  // For bottom_row 24 this is cell 1920: rows 2 to 24 move up and cells 1840 to 1919 become blank.
  const auto bottom = first + static_cast<std::ptrdiff_t>(bottom_row * kColumns);
  std::copy(first + kColumns, bottom, first);
  std::fill(bottom - kColumns, bottom, static_cast<std::uint8_t>(' '));
  ++scrolls_;
}

void Screen::LeaveRow() {
  if (row_touched_ && observer_ != nullptr) observer_->RowDone(RowText(row_));
  row_touched_ = false;
}

std::string_view Screen::Row(int row) const {
  return {reinterpret_cast<const char*>(&cells_[Index(row, 1)]), kColumns};
}

std::string Screen::RowText(int row) const {
  std::string text(Row(row));
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Screen::Render() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += RowText(row) + '\n';
  return text;
}

}  // namespace rollbook
