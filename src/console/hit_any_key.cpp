/*
 * Polls the keyboard and waits between looks, so that one key ends the pause after the prompt.
 */
#include "console/hit_any_key.h"

namespace rollbook {

void HitAnyKey(Console& console) {
  console.PrintText("");
  console.PrintText("");
  console.TabTo(27);
  console.PrintText("", Ending::kKeepLine);
  console.PrintText("< hit any key to continue >");
  while (console.InKey().empty()) console.WaitForKeyPress();
}

}  // namespace rollbook
