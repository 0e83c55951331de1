#include "terminal/mode_stack.h"

namespace rollbook {

void ModeStack::UndoAll() {
  while (!steps_.empty()) {
    // Taken off first, so that a step that fails is not run twice.
    const std::function<void()> undo = std::move(steps_.back());
    steps_.pop_back();
    undo();
  }
}

}  // namespace rollbook
