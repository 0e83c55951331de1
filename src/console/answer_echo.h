#pragma once

#include <cstddef>
#include <string>

#include "screen/screen.h"

namespace rollbook {

// Keeps the echo of an answer on the screen in step with the line editor. The answer runs on
// from where the prompt left the cursor, wrapping at column 80; only what changed is rewritten,
// so a key typed at the end of the answer writes one cell.
class AnswerEcho {
 public:
  explicit AnswerEcho(Screen& screen);

  void Update(const std::string& text, std::size_t cursor);
  // Leaves the cursor right after the whole answer.
  void MoveToEnd();

 private:
  struct Cell {
    int row;
    int column;
  };
  // The cell of answer character `index`; the end of a full row stays on it (column 81).
  Cell CellOf(std::size_t index) const;
  void MoveTo(std::size_t index);
  void Write(char byte);

  Screen& screen_;
  int start_row_;
  int start_column_;
  std::string shown_;
};

}  // namespace rollbook
