#pragma once

#include <functional>
#include <vector>

namespace rollbook {

// The modes a terminal session changed, each with the step that undoes it. The steps run
// once, newest first: at UndoAll or, failing that, on destruction.
class ModeStack {
 public:
  ModeStack() = default;
  ~ModeStack() { UndoAll(); }
  ModeStack(const ModeStack&) = delete;
  ModeStack& operator=(const ModeStack&) = delete;

  void Push(std::function<void()> undo) { steps_.push_back(std::move(undo)); }
  void UndoAll();

 private:
  std::vector<std::function<void()>> steps_;
};

}  // namespace rollbook
