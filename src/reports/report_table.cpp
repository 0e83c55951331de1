/*
 * Defines the twelve reports as data: the menu texts, the prompts, the rule that selects members
 * and the items of a printed line. Small constexpr helpers build the line items, which refer to
 * field descriptions and to plain functions reading one counter from a record. Each definition
 * combines one of these lines with a criterion kind and the data that kind needs, a counter or a
 * text search. ReportTable() hands out pointers to the definitions in menu order, so code that
 * walks the table handles every report alike.
 */
#include "reports/report_table.h"

namespace rollbook {

namespace {

using R = UserRecord;

// Keeps the address of the column, not a copy, so the column must outlive the item. The constexpr
// arrays below enforce this, since a constant may only hold addresses of static objects.
constexpr LineItem FieldItem(const MemberField& column) {
  return LineItem{LineItem::Kind::kField, column.field, nullptr, {}, &column};
}
// Carries both the reader for the value and the column it belongs to.
constexpr LineItem NumberItem(CounterReader number, const MemberField& column) {
  return LineItem{LineItem::Kind::kNumber, column.field, number, {}, &column};
}
// A literal has neither a counter reader nor a column; both pointers are null, so code using an
// item must look at its kind first.
constexpr LineItem LiteralItem(std::string_view text) {
  return LineItem{LineItem::Kind::kLiteral, {}, nullptr, text, nullptr};
}

// These functions give the counters one signature, so a single pointer type serves all of them. A
// definition's .counter and its line item point to the same function, so the number tested and the
// number printed cannot drift apart.
std::int32_t SecurityLevelOf(const R& record) { return record.SecurityLevel(); }
std::int32_t LostCarriersOf(const R& record) { return record.LostCarriers(); }
std::int32_t TimesOnOf(const R& record) { return record.TimesOn(); }
std::int32_t UploadsOf(const R& record) { return record.Uploads(); }
std::int32_t DownloadsOf(const R& record) { return record.Downloads(); }
std::int32_t MessagesReadOf(const R& record) { return record.MessagesRead(); }
std::int32_t MessagesLeftOf(const R& record) { return record.MessagesLeft(); }
std::int32_t BulletinsReadOf(const R& record) { return record.BulletinsRead(); }

// Shared by the three text searches, as they share kSearchLine; the two must list the same fields
// in the same order.
constexpr std::string_view kSearchLegend = "Reporting Last Name, First Name, City, State, Zip Code";

// The order of the items is the order on paper, and the legend of the report has to match it. No
// separators are added: the fields' own widths keep the columns apart, here 58 + 16 = 74 columns.
constexpr LineItem kCompleteListLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                          FieldItem(kCityField), FieldItem(kPhoneNumberField)};
// The counter's varying width shifts what follows. With 58 columns of text and a 16-column phone
// number, " 10 " makes 78 and " 1500 " makes 80, but " 20000 " makes 81, so the phone number goes
// to the next line.
constexpr LineItem kSecurityLevelLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                           NumberItem(&SecurityLevelOf, kSecurityLevelField),
                                           FieldItem(kCityField), FieldItem(kPhoneNumberField)};
constexpr LineItem kSearchLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                    FieldItem(kCityField), FieldItem(kStateField),
                                    FieldItem(kZipCodeField)};
// The reports that show the state end with their counter.
constexpr LineItem kMessagesReadLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                          FieldItem(kCityField), FieldItem(kStateField),
                                          NumberItem(&MessagesReadOf, kMessagesReadField)};
// The text takes 69 columns, which leaves 11 for the counter: nine digits with a space on either
// side just fill the line.
constexpr LineItem kMessagesLeftLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                          FieldItem(kCityField), FieldItem(kStateField),
                                          NumberItem(&MessagesLeftOf, kMessagesLeftField)};
constexpr LineItem kLogonsLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                    FieldItem(kCityField), FieldItem(kStateField),
                                    NumberItem(&TimesOnOf, kTimesOnField)};
constexpr LineItem kBulletinsReadLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                           FieldItem(kCityField), FieldItem(kStateField),
                                           NumberItem(&BulletinsReadOf, kBulletinsReadField)};
// Without the state the text takes 58 columns, so even 2147483647, the largest std::int32_t, fits
// with its two spaces: 58 + 12 = 70.
constexpr LineItem kUploadsLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                     FieldItem(kCityField), NumberItem(&UploadsOf, kUploadsField)};
constexpr LineItem kDownloadsLine[] = {FieldItem(kLastNameField), FieldItem(kFirstNameField),
                                       FieldItem(kCityField),
                                       NumberItem(&DownloadsOf, kDownloadsField)};
// The one line that shows a counter it does not test, and the one literal separator.
constexpr LineItem kLostCarriersLine[] = {
    FieldItem(kLastNameField), FieldItem(kFirstNameField),
    FieldItem(kCityField),     NumberItem(&TimesOnOf, kTimesOnField),
    LiteralItem(" / "),        NumberItem(&LostCarriersOf, kLostCarriersField)};

}  // namespace

// Sets no counter and no search, since a confirmed run has nothing to compare. Reports are
// identified by the address of their definition, so each must remain a single object.
const ReportDefinition kCompleteListReport{
    .name = "CompleteListReport",
    .menu_choice = "1",
    .menu_line = " 1. Print Report as ENTIRE User/Member List",
    .command = "complete",
    .kind = CriterionKind::kConfirm,
    .prompt = "Enter 1 to process user/member list (0 to abort) > ",
    .title = "SysOp Report - Complete User/Member Profile",
    .legend = "Reporting Last Name, First Name, City, Phone Number",
    .member_line = kCompleteListLine,
};

// The only report with a second prompt. Both bounds are included: -1200 to 20000 takes members at
// exactly -1200 and 20000 and leaves out 32767. The title ends in a space because the numbers are
// printed right after it.
const ReportDefinition kSecurityLevelReport{
    .name = "SecurityLevelReport",
    .menu_choice = "2",
    .menu_line = " 2. Print Report by User/Member SECURITY LEVEL(s)",
    .command = "security",
    .kind = CriterionKind::kRange,
    .prompt = "Enter minimum security level to report > ",
    .second_prompt = "Enter maximum security level to report > ",
    .title = "SysOp Report by Security Level(s) ",
    .legend = "Reporting Last Name, First Name, Security Level, City, Phone",
    .counter = &SecurityLevelOf,
    .member_line = kSecurityLevelLine,
};

// The search takes the field, the number of leading characters compared and whether case is
// folded. Typing spr therefore searches for SPR, and the title shows it in upper case.
const ReportDefinition kCityReport{
    .name = "CityReport",
    .menu_choice = "3",
    .menu_line = " 3. Print Report by User/Member CITY",
    .command = "city",
    .kind = CriterionKind::kTextSearch,
    .prompt = "Enter First 3 Characters of City to Search > ",
    .title = "SysOp Report by City Partial Search of ",
    .legend = kSearchLegend,
    .search = {R::kCity, 3, true},
    .member_line = kSearchLine,
};

// Two characters cannot join an abbreviation with a full name: "Pa." has the key PA and
// "Pennsylvania" the key PE. The notes tell the user to run the report once for each.
const ReportDefinition kStateReport{
    .name = "StateReport",
    .menu_choice = "4",
    .menu_line = " 4. Print Report by User/Member STATE",
    .command = "state",
    .kind = CriterionKind::kTextSearch,
    .prompt = "Enter First 2 Characters of State to Search > ",
    .notes = {"Note: You may have to run this report twice i.e. PA and PE",
              "to get all of the Pennsylvania users."},
    .title = "SysOp Report by State Partial Search of ",
    .legend = kSearchLegend,
    .search = {R::kState, 2, true},
    .member_line = kSearchLine,
};

// Only five characters are compared, so 19104 also finds 19104-0001. Case is not folded, and the
// text stays as typed.
const ReportDefinition kZipCodeReport{
    .name = "ZipCodeReport",
    .menu_choice = "5",
    .menu_line = " 5. Print Report by User/Member ZIP CODE",
    .command = "zip",
    .kind = CriterionKind::kTextSearch,
    .prompt = "Enter 5 digit Zip Code to Search > ",
    .title = "SysOp Report by Zip Code Search of ",
    .legend = kSearchLegend,
    .search = {R::kZipCode, 5, false},
    .member_line = kSearchLine,
};

// The minimum itself counts: with 10, a member who has read exactly 10 messages is listed.
const ReportDefinition kMessagesReadReport{
    .name = "MessagesReadReport",
    .menu_choice = "6",
    .menu_line = " 6. Print Report by User/Member MESSAGES READ",
    .command = "messages-read",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of messages read to report > ",
    .title = "SysOp Report by Minimum Number of Messages Read ",
    .legend = "Reporting Last Name, First Name, City, State, Messages Read",
    .counter = &MessagesReadOf,
    .member_line = kMessagesReadLine,
};

// The minimum may be negative: -1 lists members with 0 messages left and leaves out one with -2.
const ReportDefinition kMessagesLeftReport{
    .name = "MessagesLeftReport",
    .menu_choice = "7",
    .menu_line = " 7. Print Report by User/Member MESSAGES LEFT",
    .command = "messages-left",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of messages left to report > ",
    .title = "SysOp Report by Minimum Number of Messages Left ",
    .legend = "Reporting Last Name, First Name, City, State, Messages Left",
    .counter = &MessagesLeftOf,
    .member_line = kMessagesLeftLine,
};

const ReportDefinition kLogonsReport{
    .name = "LogonsReport",
    .menu_choice = "8",
    .menu_line = " 8. Print Report by User/Member NUMBER OF LOGONS",
    .command = "logons",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of logons to report > ",
    .title = "SysOp Report by Minimum Number of Logons ",
    .legend = "Reporting Last Name, First Name, City, State, Times On",
    .counter = &TimesOnOf,
    .member_line = kLogonsLine,
};

// The typed minimum is a std::int16_t, but the counter is compared at 32 bits. Cut to 16 bits,
// 65536 uploads would become 0 and miss a minimum of 1.
const ReportDefinition kUploadsReport{
    .name = "UploadsReport",
    .menu_choice = "9",
    .menu_line = " 9. Print Report by User/Member NUMBER OF UPLOADS",
    .command = "uploads",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of uploads to report > ",
    .title = "SysOp Report by Minimum Number of Uploads ",
    .legend = "Reporting Last Name, First Name, City, Uploads",
    .counter = &UploadsOf,
    .member_line = kUploadsLine,
};

// The choice is text of two characters from here on, so a menu has to read more than one key. The
// one-digit menu lines begin with a space to line up with these.
const ReportDefinition kDownloadsReport{
    .name = "DownloadsReport",
    .menu_choice = "10",
    .menu_line = "10. Print Report by User/Member NUMBER OF DNLOADS",
    .command = "downloads",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of downloads to report > ",
    .title = "SysOp Report by Minimum Number of Downloads ",
    .legend = "Reporting Last Name, First Name, City, Downloads",
    .counter = &DownloadsOf,
    .member_line = kDownloadsLine,
};

// Selects by lost carriers alone, although times on is printed first: " 25 ", " / " and " 2 " is
// listed for a minimum of 2 because of the last number.
const ReportDefinition kLostCarriersReport{
    .name = "LostCarriersReport",
    .menu_choice = "11",
    .menu_line = "11. Print Report by User/Member NUMBER OF LOST CARRIERS",
    .command = "lost-carriers",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of lost carriers to report > ",
    .title = "SysOp Report by Minimum Number of Lost Carriers ",
    .legend = "Reporting Last Name, First Name, City, Times On, Lost Carriers",
    .counter = &LostCarriersOf,
    .member_line = kLostCarriersLine,
};

const ReportDefinition kBulletinsReadReport{
    .name = "BulletinsReadReport",
    .menu_choice = "12",
    .menu_line = "12. Print Report by User/Member NUMBER OF BULLETINS READ",
    .command = "bulletins-read",
    .kind = CriterionKind::kMinimum,
    .prompt = "Enter minimum number of bulletins read to report > ",
    .title = "SysOp Report by Minimum Number of Bulletins Read ",
    .legend = "Reporting Last Name, First Name, City, State, Bulletins Read",
    .counter = &BulletinsReadOf,
    .member_line = kBulletinsReadLine,
};

// The array is static, so the returned span stays valid for the whole program. The entries follow
// the menu choices: index 0 is choice 1 and index 11 is choice 12. A new report needs the array
// size raised as well; a size larger than the list would leave null pointers at the end.
std::span<const ReportDefinition* const> ReportTable() {
  static constexpr std::array<const ReportDefinition*, 12> kTable{
      &kCompleteListReport, &kSecurityLevelReport, &kCityReport,         &kStateReport,
      &kZipCodeReport,      &kMessagesReadReport,  &kMessagesLeftReport, &kLogonsReport,
      &kUploadsReport,      &kDownloadsReport,     &kLostCarriersReport, &kBulletinsReadReport,
  };
  return kTable;
}

}  // namespace rollbook
