#pragma once

#include <cstddef>
#include <string>

#include "keys/key.h"

namespace rollbook {

// The one-line editor of the prompts: an answer of up to 255 characters, a cursor inside it
// and the insert flag. It starts in overwrite mode; each key is applied by one small step.
// Only printable characters are typed; other control characters and extended keys without
// an editing use are ignored.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Outcome {
    kEditing,   // the key was applied (or ignored); go on reading
    kRefused,   // the key would make the answer too long, or has no place in it: sound the bell
    kAccepted,  // Enter
    kBreak,     // Ctrl+C or Ctrl+Break
  };

  Outcome Apply(Key key);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

 private:
  Outcome Type(char c);
  Outcome Backspace();
  Outcome Delete();
  Outcome MoveRight();
  Outcome MoveTo(std::size_t position);
  Outcome Erase();

  std::string text_;
  std::size_t cursor_ = 0;
  bool inserting_ = false;
};

}  // namespace rollbook
