/*
 * Applies one key at a time to the answer, its cursor and the insert flag, and tells the caller
 * whether to read on, sound the bell or stop. Apply sends each key to a small step. These steps
 * keep the cursor between 0 and the text's length and the text within kMaxLength. Moving the
 * cursor or erasing the answer also returns to overwrite mode.
 */
#include "line_editor/line_editor.h"

namespace rollbook {

LineEditor::Outcome LineEditor::Apply(Key key) {
  switch (key.code) {
    case KeyCode::kCharacter:
      return Type(static_cast<char>(key.byte));
    case KeyCode::kForeign:
      // An answer holds code page 437 characters only.
      return Outcome::kRefused;
    case KeyCode::kEnter:
      return Outcome::kAccepted;
    case KeyCode::kBreak:
      return Outcome::kBreak;
    case KeyCode::kBackspace:
      return Backspace();
    case KeyCode::kDelete:
      return Delete();
    case KeyCode::kInsert:
      inserting_ = !inserting_;
      return Outcome::kEditing;
    case KeyCode::kLeft:
      // The test keeps the unsigned cursor from wrapping below 0.
      return MoveTo(cursor_ > 0 ? cursor_ - 1 : 0);
    case KeyCode::kRight:
      return MoveRight();
    case KeyCode::kHome:
      return MoveTo(0);
    case KeyCode::kEnd:
      return MoveTo(text_.size());
    case KeyCode::kEscape:
      return Erase();
    case KeyCode::kExtended:
      return Outcome::kEditing;
  }
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::Type(char c) {
  // Only printable characters go into an answer; other control keys do nothing here.
  if (static_cast<std::uint8_t>(c) < 0x20) return Outcome::kEditing;
  // Decided before the length check, because replacing does not lengthen the text: a full answer
  // can still be overwritten. At the end of the text there is nothing to replace, so overwrite
  // mode appends.
  const bool replaces = !inserting_ && cursor_ < text_.size();
  if (replaces) {
    text_[cursor_++] = c;
    return Outcome::kEditing;
  }
  if (text_.size() >= kMaxLength) return Outcome::kRefused;
  text_.insert(cursor_++, 1, c);
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::Backspace() {
  if (cursor_ > 0) text_.erase(--cursor_, 1);
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::Delete() {
  if (cursor_ < text_.size()) text_.erase(cursor_, 1);
  return Outcome::kEditing;
}

// At the end of the answer, Right adds a blank.
LineEditor::Outcome LineEditor::MoveRight() {
  // Insert mode ends even when the move itself is refused below.
  inserting_ = false;
  if (cursor_ == text_.size()) {
    if (text_.size() >= kMaxLength) return Outcome::kRefused;
    text_ += ' ';
  }
  ++cursor_;
  return Outcome::kEditing;
}

// Does no range check: callers pass a position from 0 to the text's length.
LineEditor::Outcome LineEditor::MoveTo(std::size_t position) {
  inserting_ = false;
  cursor_ = position;
  return Outcome::kEditing;
}

LineEditor::Outcome LineEditor::Erase() {
  inserting_ = false;
  text_.clear();
  cursor_ = 0;
  return Outcome::kEditing;
}

}  // namespace rollbook
