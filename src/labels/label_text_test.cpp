/*
 * Checks the Unicode label against expected text, and the pieces it is built from against the
 * printed label.
 */
#include "labels/label_text.h"

#include <gtest/gtest.h>

#include "labels/label_run.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

TEST(MailingLabelText, ThePrintedPiecesAsUnicodeText) {
  struct Case {
    const char* what;
    RecordBuilder record;
    std::array<std::string, 3> text;
  };
  // The street literal is split after \xE1 because a hex escape takes in all hex digits that
  // follow, and the "e" would be one. In the last case "Ann   Lee" has three blanks: the joining
  // one and the two that lead the last name, since only trailing blanks are dropped.
  const Case cases[] = {
      {"code page 437 letters",
       RecordBuilder()
           .FirstName("Zo\x89")
           .LastName("M\x81ller")
           .StreetAddress("Stra\xE1"
                          "e 7 \xAB")
           .City("K\x94ln")
           .State("NRW")
           .ZipCode("50667"),
       {"Zoë Müller", "Straße 7 ½", "Köln NRW 50667"}},
      {"the label run's cuts: 14, 14, 26, 14, 8 and 5 characters",
       RecordBuilder()
           .FirstName("Bartholomew-Ann")
           .LastName("Featherstonehau")
           .StreetAddress("12345 Long Meadow Road Apt 9")
           .City("Millbrook Falls Township")
           .State("Pennsylvania")
           .ZipCode("97999-1234"),
       {"Bartholomew-An Featherstoneha", "12345 Long Meadow Road Apt",
        "Millbrook Fall Pennsylv 97999"}},
      {"fill blanks and control bytes out, an empty piece without its blank",
       RecordBuilder()
           .Text(UserRecord::kFirstName, "Ann", '\0')
           .LastName("  Lee")
           .StreetAddress("")
           .City("Erie")
           .State("")
           .ZipCode("16501"),
       {"Ann   Lee", "", "Erie 16501"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MailingLabelText(c.record.record()), c.text);
  }
}

TEST(MailingLabelText, SamePiecesAsThePrintedLabel) {
  const RecordBuilder record = RecordBuilder().FirstName("Ann").LastName("Lee").City("Erie");
  MailingLabel label;
  label.Fill(record.record());
  const auto printed = label.lines();
  const auto pieces = MailingLabelPieces(record.record());
  // The pieces still carry their fill here, so both sides are 14 + 1 + 14 characters long;
  // trimming happens only when the text is made.
  EXPECT_EQ(printed[0], std::string(pieces[0].pieces[0]) + " " + std::string(pieces[0].pieces[1]));
  EXPECT_EQ(pieces[0].count, 2u);
  EXPECT_EQ(pieces[1].count, 1u);
  EXPECT_EQ(pieces[2].count, 3u);
}

}  // namespace
}  // namespace rollbook
