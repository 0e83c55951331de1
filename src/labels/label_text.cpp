/*
 * Joins the decoded pieces of each label line into text spaced by content, not by column.
 */
#include "labels/label_text.h"

#include "base/cp437.h"
#include "labels/label_run.h"

namespace rollbook {

std::array<std::string, 3> MailingLabelText(const UserRecord& record) {
  const auto pieces = MailingLabelPieces(record);
  std::array<std::string, 3> text;
  for (std::size_t line = 0; line < text.size(); ++line) {
    for (const std::string_view piece : pieces[line].view()) {
      const std::string decoded = FieldAsUtf8(piece);
      if (decoded.empty()) continue;
      // Testing the text so far avoids a leading blank when the first piece is empty.
      if (!text[line].empty()) text[line] += ' ';
      text[line] += decoded;
    }
  }
  return text;
}

}  // namespace rollbook
