/*
 * Redraws an answer from its first changed character on and then places the cursor. Update finds
 * the change by comparing with `shown_`, CellOf turns an index into a cell counted from the start
 * position, and Write keeps that position right when the screen scrolls.
 */
#include "console/answer_echo.h"

#include <algorithm>

namespace rollbook {

AnswerEcho::AnswerEcho(Screen& screen)
    : screen_(screen), start_row_(screen.row()), start_column_(screen.column()) {}

void AnswerEcho::Update(const std::string& text, std::size_t cursor) {
  const auto mismatch = std::mismatch(text.begin(), text.end(), shown_.begin(), shown_.end());
  const auto first_change = static_cast<std::size_t>(mismatch.first - text.begin());
  if (first_change < std::max(text.size(), shown_.size())) {
    MoveTo(first_change);
    for (auto at = first_change; at < text.size(); ++at) Write(text[at]);
    // Blanks cover what a longer old answer leaves behind: going from 'abcd' to 'ab' writes two of
    // them.
    for (auto at = std::max(text.size(), first_change); at < shown_.size(); ++at) Write(' ');
    shown_ = text;
  }
  MoveTo(cursor);
}

void AnswerEcho::MoveToEnd() { MoveTo(shown_.size()); }

AnswerEcho::Cell AnswerEcho::CellOf(std::size_t index) const {
  // From column 78, index 5 gives offset 82, which is column 3 of the next row.
  const auto offset = static_cast<int>(index) + start_column_ - 1;
  Cell cell{start_row_ + offset / Screen::kColumns, offset % Screen::kColumns + 1};
  if (cell.column == 1 && offset > 0 && index >= shown_.size()) {
    cell = Cell{cell.row - 1, Screen::kColumns + 1};
  }
  return cell;
}

void AnswerEcho::MoveTo(std::size_t index) {
  const Cell cell = CellOf(index);
  // A cursor waiting past the last column wraps by itself at the next byte, so it needs no move.
  const bool wraps_there =
      cell.column == 1 && screen_.column() > Screen::kColumns && screen_.row() == cell.row - 1;
  if ((screen_.row() == cell.row && screen_.column() == cell.column) || wraps_there) return;
  screen_.Locate(std::clamp(cell.row, 1, Screen::kRows), cell.column);
}

void AnswerEcho::Write(char byte) {
  const auto scrolls = screen_.scrolls();
  screen_.Put(static_cast<std::uint8_t>(byte));
  // Each scroll lifts the start of the answer by a row, even above row 1, hence the clamp in
  // MoveTo.
  start_row_ -= static_cast<int>(screen_.scrolls() - scrolls);
}

}  // namespace rollbook
