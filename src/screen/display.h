#pragma once

#include "screen/screen.h"

namespace rollbook {

// What the operator looks at. The screen model is the truth; a display only shows it.
class Display {
 public:
  virtual ~Display() = default;
  // Brings the operator's view up to date: called before every wait for a key or a pause.
  virtual void Show(const Screen& screen) = 0;
  // A plain-text view follows the screen row by row instead of showing it whole.
  virtual RowObserver* row_observer() { return nullptr; }
};

}  // namespace rollbook
