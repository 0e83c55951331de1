/*
 * Draws a progress line over itself on a terminal, held back by the clock, and blanks it out again
 * at the end.
 */
#include "commands/progress_line.h"

namespace rollbook {

ProgressLine::ProgressLine(const Clock& clock, const ByteSink& terminal)
    : clock_(clock), terminal_(terminal), start_(clock.Steady()) {}

void ProgressLine::Show(std::int64_t done, std::int64_t total) {
  const std::chrono::milliseconds now = clock_.Steady();
  // The redraw limit counts only while a line is shown, so the first is not held back by it. The
  // test of the total also keeps the division below from a zero.
  if (now - start_ < kQuiet || (shown_ > 0 && now - drawn_at_ < kRedraw) || total <= 0) return;
  drawn_at_ = now;
  const std::int64_t percent = done * 100 / total;
  std::string line = "rollbook: " + std::to_string(done) + " of " + std::to_string(total) +
                     " members (" + std::to_string(percent) + "%)";
  // A shorter line than the one shown covers it with blanks.
  const std::size_t length = line.size();
  if (length < shown_) line.append(shown_ - length, ' ');
  terminal_("\r" + line);
  // Blanks count too: 34 characters drawn over 39 still leave 39 to erase.
  shown_ = std::max(shown_, length);
}

void ProgressLine::Erase() {
  if (shown_ == 0) return;
  terminal_("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

}  // namespace rollbook
