#include "commands/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rollbook {
namespace {

TEST(CsvTest, TextFieldsAreDecodedAndCleaned) {
  struct Case {
    std::string field;
    std::string text;
  };
  const Case cases[] = {
      {"Adams           ", "Adams"},
      {std::string("Null\0\0\0\0", 8), "Null"},
      {std::string("Ann \0 ", 6), "Ann"},  // NUL inside the fill, then blanks
      {"  Lead", "  Lead"},                // leading blanks are part of the text
      {"M\x81ller   ", "M\xC3\xBCller"},   // code page 437 81: u with diaeresis
      {"3\xAB", "3\xC2\xBD"},              // AB: one half
      {"A\tB\x1b[1mC\x7f", "AB[1mC"},      // control bytes are left out
      {"\xFF", "\xC2\xA0"},                // FF: no-break space, not a trailing blank
      {"", ""},
      {"     ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvText(c.field), c.text);
  }
}

TEST(CsvTest, RecordsFollowRfc4180) {
  struct Case {
    std::vector<std::string> fields;
    std::string record;
  };
  const Case cases[] = {
      {{"Last Name", "First Name"}, "Last Name,First Name\r\n"},
      {{"O'Neil", "Smith, Jr.", "say \"hi\""}, "O'Neil,\"Smith, Jr.\",\"say \"\"hi\"\"\"\r\n"},
      {{"", "-5", ""}, ",-5,\r\n"},
      {{"one"}, "one\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CsvRecord(c.fields), c.record);
  }
}

}  // namespace
}  // namespace rollbook
