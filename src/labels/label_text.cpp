/*
 * Joins the fields of each label line, decoded to UTF-8 and uncut, into one string per line.
 */
#include "labels/label_text.h"

#include "base/cp437.h"
#include "labels/label_run.h"

namespace rollbook {

std::array<std::string, 3> MailingLabelText(const UserRecord& record) {
  std::array<std::string, 3> text;
  std::string decoded;
  for (std::size_t line = 0; line < text.size(); ++line) {
    for (const LabelPiece& piece : kMailingLabel[line].view()) {
      const std::string_view field = FieldAsUtf8(record.Text(piece.field), decoded);
      if (field.empty()) continue;
      // Asks whether text stands before, not which piece this is, so an empty first field leaves
      // no leading blank.
      if (!text[line].empty()) text[line] += ' ';
      text[line] += field;
    }
  }
  return text;
}

}  // namespace rollbook
