/*
 * Builds a user file of four members and, separately, the table its export must equal. The two are
 * tied by position: row n of AwkwardMembersExport answers the nth builder, and its cells follow
 * the order of ExportColumnNames. A change to a member, or to the columns, therefore has to be
 * made in each place it appears.
 */
#include "test_support/awkward_members.h"

#include "userfile/record_builder.h"
#include "userfile/user_record.h"

namespace rollbook::test_support {

std::string AwkwardMembersFile() {
  // The lowest 32-bit value is written -2147483647 - 1 because 2147483648 does not fit an int. The
  // street "Stra\xE1" "e 5" is split in two since a hex escape takes in every hex digit that
  // follows, and the "e" would become part of it.
  const std::vector<RecordBuilder> members = {
      RecordBuilder()
          .FirstName("=1+2")
          .LastName("@SUM(A1)")
          .PhoneNumber("+1 555 0100")
          .SecurityLevel(-32768)
          .TimesOn(2147483647)
          .Uploads(-2147483647 - 1)
          .Downloads(0)
          .MessagesRead(-1)
          .MessagesLeft(1)
          .BulletinsRead(65536)
          .StreetAddress("12 \"Oak\", Apt 3")
          .City("-Springfield")
          .State("1e5")
          .ZipCode("01234")
          .LostCarriers(32767),
      RecordBuilder()
          .FirstName("Jos\x82")   // e with acute
          .LastName("M\x81ller")  // u with diaeresis
          .PhoneNumber("0221 555-0199")
          .SecurityLevel(32767)
          .TimesOn(-2147483647 - 1)
          .Uploads(2147483647)
          .Downloads(1)
          .StreetAddress("Stra\xE1"
                         "e 5, \xAB")  // sharp s, one half
          .City("K\x94ln")             // o with diaeresis
          .State("\xA5uble")           // N with tilde
          .ZipCode("00501")
          .LostCarriers(-32768),
      RecordBuilder()
          .Text(UserRecord::kFirstName, "Ann", '\0')
          .LastName("Tab\tName")
          .PhoneNumber("=HYPERLINK(\"x\")")
          .SecurityLevel(7)
          .TimesOn(25)
          .StreetAddress("\x1b[1mBold\x1b[0m \x7f")
          .City("Line\r\nBreak")
          .State("  PA")
          .ZipCode("12345-6789"),
      RecordBuilder()
          .FirstName("")
          .LastName("")
          .PhoneNumber("")
          .StreetAddress("")
          .City("")
          .State("")
          .ZipCode(""),
  };
  // The 100 extra bytes are fewer than the 414 of a record, so they cannot make a fifth member;
  // the expected table ends at record 4.
  return UserFileBytes(members) + std::string(100, 'x');
}

std::vector<std::string> ExportColumnNames() {
  return {"Record",         "First Name",    "Last Name",      "Phone Number",
          "Security Level", "Times On",      "Uploads",        "Downloads",
          "Messages Read",  "Messages Left", "Bulletins Read", "Street Address",
          "City",           "State",         "Zip Code",       "Lost Carriers"};
}

// Text is expected in UTF-8 with control bytes gone: "Tab\tName" becomes "TabName", and byte 82
// hex becomes C3 A9. The third street also loses the blank left at its end once 7F is dropped,
// while the leading blanks of "  PA" stay. Zip codes are text cells, which keeps the zero of
// "01234"; counters the third and fourth builders leave out are expected as 0.
std::vector<std::vector<ReadCell>> AwkwardMembersExport() {
  return {
      {Number(1), Text("=1+2"), Text("@SUM(A1)"), Text("+1 555 0100"), Number(-32768),
       Number(2147483647), Number(-2147483648), Number(0), Number(-1), Number(1), Number(65536),
       Text("12 \"Oak\", Apt 3"), Text("-Springfield"), Text("1e5"), Text("01234"), Number(32767)},
      {Number(2), Text("Jos\xC3\xA9"), Text("M\xC3\xBCller"), Text("0221 555-0199"), Number(32767),
       Number(-2147483648), Number(2147483647), Number(1), Number(0), Number(0), Number(0),
       Text("Stra\xC3\x9F"
            "e 5, \xC2\xBD"),
       Text("K\xC3\xB6ln"), Text("\xC3\x91uble"), Text("00501"), Number(-32768)},
      {Number(3), Text("Ann"), Text("TabName"), Text("=HYPERLINK(\"x\")"), Number(7), Number(25),
       Number(0), Number(0), Number(0), Number(0), Number(0), Text("[1mBold[0m"), Text("LineBreak"),
       Text("  PA"), Text("12345-6789"), Number(0)},
      {Number(4), Text(""), Text(""), Text(""), Number(0), Number(0), Number(0), Number(0),
       Number(0), Number(0), Number(0), Text(""), Text(""), Text(""), Text(""), Number(0)},
  };
}

}  // namespace rollbook::test_support
