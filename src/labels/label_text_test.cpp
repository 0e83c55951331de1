/*
 * Checks the Unicode label text in two ways. The first test compares it with expected strings for
 * letters outside ASCII, for fields longer than the printed widths and for empty or padded fields.
 * The second builds the printed label from the same record and compares the two, so that both keep
 * to the same fields in the same order.
 */
#include "labels/label_text.h"

#include <gtest/gtest.h>

#include "labels/label_run.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

TEST(MailingLabelText, TheLabelsFieldsWholeAsUnicodeText) {
  struct Case {
    const char* what;
    RecordBuilder record;
    std::array<std::string, 3> text;
  };
  // The street literal is split after \xE1 because the e that follows would be read as another hex
  // digit. In the last case the two leading blanks of "  Lee" are kept and join the separator,
  // which makes three blanks after Ann.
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
      {"whole fields, not the printer's cuts: 16-letter names, an 11-letter state, ZIP+4",
       RecordBuilder()
           .FirstName("Bartholomew-Anne")
           .LastName("Featherstonehaug")
           .StreetAddress("12345 Long Meadow Road Apt")
           .City("Millbrook Falls Township")
           .State("Connecticut")
           .ZipCode("19103-4321"),
       {"Bartholomew-Anne Featherstonehaug", "12345 Long Meadow Road Apt",
        "Millbrook Falls Township Connecticut 19103-4321"}},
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

// Each value here is shorter than its printed width; a cut field would make the two texts differ.
TEST(MailingLabelText, TheSameFieldsAsThePrintedLabelWhereTheyFit) {
  const RecordBuilder record = RecordBuilder()
                                   .FirstName("Ann")
                                   .LastName("Lee")
                                   .StreetAddress("1 Oak Lane")
                                   .City("Erie")
                                   .State("PA")
                                   .ZipCode("16501");
  MailingLabel label;
  label.Fill(record.record());
  const auto text = MailingLabelText(record.record());
  for (std::size_t line = 0; line < text.size(); ++line) {
    // The printed line with its fill blanks folded to one between the pieces.
    std::string printed(label.lines()[line]);
    // Each run of blanks becomes one: Ann, 11 fill blanks and the separator fold to "Ann ", then
    // Lee follows. This works only while no test field holds two blanks in a row.
    std::string folded;
    for (const char c : printed) {
      if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
    }
    // The fill after the last piece has been folded to a single blank, so removing one is enough.
    if (!folded.empty() && folded.back() == ' ') folded.pop_back();
    EXPECT_EQ(text[line], folded);
  }
}

}  // namespace
}  // namespace rollbook
