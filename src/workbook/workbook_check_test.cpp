/*
 * Checks WorkbookFault against small zip files built in memory, so that one fault can be planted
 * at a known place. ZipOf packs Members without compression, which lets a member's checksum or
 * size be falsified on its own; SheetOf makes a worksheet with chosen row numbers. The tests write
 * the bytes into a temporary folder and compare the verdict with the rows expected: kOneRow goes
 * with kSheet, kThreeRows with the sheets of SheetOf. Both tables of cases begin with a whole
 * workbook, so a check that refused everything would fail too.
 */
#include "workbook/workbook_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/printer_files.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

// One stored member of a zip file: its name, its bytes, and what the directory says of them.
struct Member {
  std::string name;
  std::string bytes;
  // Any negative value means the true size, so that 0 can still be told as a false one.
  std::int64_t size_told = -1;  // the size the directory gives, when not the bytes' own
  bool crc_wrong = false;
};

// Appends the low `size` bytes of `value`, lowest first, as zip stores its numbers: 0x04034b50 in
// 4 bytes becomes 50 4b 03 04. `size` must not exceed 4, as a shift by 32 bits or more is
// undefined here; higher bytes that do not fit are dropped.
void Put(std::string& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A zip file of stored members, laid out as any zip writer lays it out.
std::string ZipOf(const std::vector<Member>& members) {
  std::string zip;
  std::string directory;
  for (const Member& member : members) {
    auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.bytes.data()),
                                         static_cast<uInt>(member.bytes.size())));
    // One flipped bit is enough to make the checksum differ while the bytes stay good XML.
    if (member.crc_wrong) crc ^= 1;
    const auto size = static_cast<std::uint32_t>(member.bytes.size());
    const auto told = member.size_told < 0 ? size : static_cast<std::uint32_t>(member.size_told);
    // Taken before the member's header is appended, since the directory must point at the start of
    // that header.
    const auto offset = static_cast<std::uint32_t>(zip.size());
    const auto name_size = static_cast<std::uint32_t>(member.name.size());
    Put(zip, 0x04034b50, 4);
    Put(zip, 20, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 4);
    // The packed size stays true and only the unpacked size is `told`, so a reader still finds
    // where the member's bytes end. The directory entry below repeats the same values, so the two
    // never disagree.
    Put(zip, crc, 4), Put(zip, size, 4), Put(zip, told, 4), Put(zip, name_size, 2), Put(zip, 0, 2);
    zip += member.name + member.bytes;
    Put(directory, 0x02014b50, 4);
    Put(directory, 20, 2), Put(directory, 20, 2), Put(directory, 0, 2), Put(directory, 0, 2);
    Put(directory, 0, 4), Put(directory, crc, 4), Put(directory, size, 4), Put(directory, told, 4);
    Put(directory, name_size, 2), Put(directory, 0, 2), Put(directory, 0, 2), Put(directory, 0, 2);
    Put(directory, 0, 2), Put(directory, 0, 4), Put(directory, offset, 4);
    directory += member.name;
  }
  // Where the directory will begin; it must be read before the directory is appended.
  const auto directory_offset = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  // The end record, 22 bytes with its empty comment, by which a reader finds the directory.
  Put(zip, 0x06054b50, 4);
  Put(zip, 0, 2), Put(zip, 0, 2);
  Put(zip, static_cast<std::uint32_t>(members.size()), 2);
  Put(zip, static_cast<std::uint32_t>(members.size()), 2);
  Put(zip, static_cast<std::uint32_t>(directory.size()), 4), Put(zip, directory_offset, 4);
  Put(zip, 0, 2);
  return zip;
}

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kSheet = std::string(kDeclaration) +
                           "<worksheet xmlns=\"x\"><sheetData><row r=\"1\"/></sheetData>"
                           "<autoFilter ref=\"A1:B2\"/></worksheet>";
// The line break after the root's end tag is deliberate: white space there must not count as a
// fault.
const std::string kTheme =
    std::string(kDeclaration) + "<a:theme xmlns:a=\"x\"><a:themeElements/></a:theme>\n";

// A worksheet of rows numbered `numbers`, with `middle` put between the rows.
std::string SheetOf(const std::vector<int>& numbers, std::string_view middle = "") {
  std::string sheet = std::string(kDeclaration) + "<worksheet xmlns=\"x\"><sheetData>";
  for (const int number : numbers) {
    sheet += "<row r=\"" + std::to_string(number) + "\" spans=\"1:2\"><c r=\"A" +
             std::to_string(number) + "\" t=\"inlineStr\"><is><t>a &amp; b &gt;</t></is></c></row>";
    // Goes in once, after the first row, as long as the first number is not repeated in `numbers`.
    if (number == numbers.front()) sheet += middle;
  }
  return sheet + "</sheetData><autoFilter ref=\"A1:B2\"/></worksheet>";
}

// One entry for one worksheet: a single row, numbered 1, as kSheet has.
constexpr SheetRows kOneRow[] = {{1, 1}};
constexpr SheetRows kThreeRows[] = {{3, 3}};

TEST(WorkbookCheckTest, AMemberCutShortOrNotAsTheDirectorySaysIsFound) {
  struct Case {
    const char* name;
    std::vector<Member> members;
    std::optional<std::string> fault;
  };
  // The last 20 characters are the 12 of the root's end tag and 8 of the autofilter, so the text
  // stops just inside the quotes of `ref`.
  const std::string cut = kSheet.substr(0, kSheet.size() - 20);
  const std::string sheet_fault = "the workbook's xl/worksheets/sheet1.xml is not whole";
  // An empty last field is nullopt, no fault. The others are compared word for word, so the fault
  // must name the damaged member, even where the worksheet beside it is whole.
  const Case cases[] = {
      {"whole", {{"xl/theme/theme1.xml", kTheme}, {"xl/worksheets/sheet1.xml", kSheet}}, {}},
      {"a member that is not XML may end as it likes",
       {{"xl/media/image1.png", "\x89PNG"}, {"xl/worksheets/sheet1.xml", kSheet}},
       {}},
      {"cut short before its end tag",
       {{"xl/theme/theme1.xml", kTheme}, {"xl/worksheets/sheet1.xml", cut}},
       sheet_fault},
      {"an end tag that is not the root's",
       {{"_rels/.rels", std::string(kDeclaration) + "<Relationships><Relationship/></Other>"},
        {"xl/worksheets/sheet1.xml", kSheet}},
       "the workbook's _rels/.rels is not whole"},
      {"a checksum that does not match",
       {{"xl/worksheets/sheet1.xml", kSheet, -1, true}},
       sheet_fault},
      {"fewer bytes than the directory says",
       {{"xl/worksheets/sheet1.xml", kSheet, static_cast<std::int64_t>(kSheet.size() + 100)}},
       sheet_fault},
      {"no worksheet", {{"xl/theme/theme1.xml", kTheme}}, "the workbook lacks a worksheet"},
  };
  const test_support::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::WriteFileText(folder / "book.xlsx", ZipOf(c.members));
    EXPECT_EQ(WorkbookFault(folder / "book.xlsx", kOneRow), c.fault);
  }
}

// A hole in the middle of a worksheet, as a failed write of the library's temporary file of
// the rows leaves it, keeps the checksum right (the container is packed from the damaged
// rows) and the end tag in place: the XML itself and its rows tell it.
TEST(WorkbookCheckTest, AWorksheetWithAHoleOrOtherRowsThanHandedOverIsFound) {
  struct Case {
    const char* name;
    std::string sheet;
    bool whole;
  };
  const std::string whole = SheetOf({1, 2, 3});
  const std::size_t second = whole.find("<row r=\"2\"");
  const std::size_t third = whole.find("<row r=\"3\"");
  // Against three rows ending at 3, {1, 3} has the right last number but only two rows, while {1,
  // 3, 2} has the right count but ends at 2. The hole cutting a row keeps the 10 characters `<row
  // r="2"` and runs straight into the next `<row`. The cut tag becomes `<row >`, with its
  // attributes left as text: every element still closes in order, so balanced tags alone would not
  // show it.
  const Case cases[] = {
      {"whole", whole, true},
      {"a row left out whole", SheetOf({1, 3}), false},
      {"a row more", SheetOf({1, 2, 3, 4}), false},
      {"rows out of order", SheetOf({1, 3, 2}), false},
      {"a hole cutting a row", whole.substr(0, second + 10) + whole.substr(third), false},
      {"a hole of NUL bytes",
       whole.substr(0, second) + std::string(40, '\0') + whole.substr(second), false},
      {"an element left open", SheetOf({1, 2, 3}, "<c>"), false},
      {"a tag cut", whole.substr(0, second + 5) + ">" + whole.substr(second + 5), false},
      {"text after the root", whole + "<row r=\"4\"/>", false},
  };
  const test_support::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::WriteFileText(folder / "book.xlsx",
                                ZipOf({{"xl/worksheets/sheet1.xml", c.sheet}}));
    // Only whether there is a fault is compared, not its wording.
    EXPECT_EQ(WorkbookFault(folder / "book.xlsx", kThreeRows).has_value(), !c.whole);
  }
}

TEST(WorkbookCheckTest, AFileThatIsNoZipOrIsCutIsFound) {
  const test_support::TempFolder folder;
  const std::string whole = ZipOf({{"xl/worksheets/sheet1.xml", kSheet}});
  // Dropping 10 bytes at the end breaks the 22-byte end record. Dropping 40 at the start leaves
  // that record intact, but the offsets it and the directory give are then 40 too high.
  for (const std::string& bytes : {std::string(), std::string("not a zip"),
                                   whole.substr(0, whole.size() - 10), whole.substr(40)}) {
    SCOPED_TRACE(bytes.size());
    test_support::WriteFileText(folder / "book.xlsx", bytes);
    EXPECT_TRUE(WorkbookFault(folder / "book.xlsx", kOneRow).has_value());
  }
  // A file that was never written is reported as a fault with its own text, not thrown as an
  // exception.
  EXPECT_EQ(WorkbookFault(folder / "missing.xlsx", kOneRow), "the workbook cannot be read back");
}

}  // namespace
}  // namespace rollbook
