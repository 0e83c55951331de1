// Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
//   make_fuzz_seeds <path of fuzz/corpus>
// Each seed is a small typical input, built here from named parts so that its bytes are
// explained by this file; the fuzzer grows its own corpus from them in a scratch copy.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/record_builder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;

// The key script codes of fuzz_line_editor (see KeyScript there).
constexpr char kEnter = '\xE0';
constexpr char kBackspace = '\xE1';
constexpr char kDelete = '\xE2';
constexpr char kInsert = '\xE3';
constexpr char kLeft = '\xE4';
constexpr char kRight = '\xE5';
constexpr char kHome = '\xE6';
constexpr char kEnd = '\xE7';
constexpr char kEscape = '\xE8';
constexpr char kBreak = '\xE9';
constexpr char kRepeat = '\xF0';  // the next key (n + 1) x 8 times, n the byte after this one

// The first byte of a fuzz_line_editor input picks its flow (the byte modulo 3).
constexpr char kPromptFlow = '0';
constexpr char kEchoFlow = '1';
constexpr char kDecoderFlow = '2';

void WriteSeed(const fs::path& folder, std::string_view name, std::string_view bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << std::string(bytes);
}

void AnswerSeeds(const fs::path& folder) {
  const std::pair<const char*, const char*> seeds[] = {
      {"number", "  42  "},    {"negative", "-7"},
      {"half", "2.5"},         {"exponent", "1.5D+3"},
      {"overflow", "40000"},   {"word", "hello"},
      {"two_numbers", "1,2"},  {"quoted", "\"New York\""},
      {"open_quote", "\"abc"}, {"blanks_inside", "1 2"},
      {"choice", "7"},         {"empty", ""},
  };
  for (const auto& [name, text] : seeds) WriteSeed(folder, name, text);
}

void KeySeeds(const fs::path& folder) {
  // The byte after the flow byte: where the prompt flow puts its prompt (row 25, column 9, so
  // that the answers scroll) and the column the echo flow starts at (25).
  const std::string place = "\x18";
  const std::pair<std::string, std::string> seeds[] = {
      {"menu_choice", std::string{kPromptFlow} + place + "7" + kEnter},
      {"number_answers",
       std::string{kPromptFlow} + place + "abc" + kEnter + "40000" + kEnter + "12" + kEnter},
      {"break", std::string{kPromptFlow} + place + "12" + kBreak + "x"},
      {"editing", std::string{kEchoFlow} + place + "hello" + kHome + kInsert + "A" + kLeft +
                      kDelete + kEnd + kBackspace + kRight + kRight + kEscape + "z"},
      {"long_answer",
       std::string{kEchoFlow} + "\x4f" + kRepeat + "\x1f" + "x" + kHome + kInsert + "y" + kEnter},
      {"terminal_keys", std::string{kDecoderFlow} + "\x02" + "ab\x1b[D\x1bOH\x1b[3~\x1b[2~" +
                            "\x1b" + "x\r\x7f\x03\xc3\xa9\x1b[15~"},
  };
  for (const auto& [name, bytes] : seeds) WriteSeed(folder, name, bytes);
}

void RecordSeeds(const fs::path& folder) {
  RecordBuilder member;
  member.FirstName("Ann").LastName("Lee").PhoneNumber("555-0100").StreetAddress("1 Main St");
  member.City("Springfield").State("PA").ZipCode("12345-6789").SecurityLevel(10);
  member.TimesOn(120).Uploads(3).Downloads(40).MessagesRead(700).MessagesLeft(12);
  member.BulletinsRead(5).LostCarriers(2);
  RecordBuilder odd;
  odd.FirstName(std::string(16, '\0')).LastName("ZZZZZZZZZZZZZZZZ").City("\r\n\b\x1b");
  odd.SecurityLevel(-32768).TimesOn(-1).Uploads(2147483647);
  WriteSeed(folder, "one_member", member.Bytes());
  WriteSeed(folder, "two_members_and_a_tail", UserFileBytes({member, odd}) + "tail");
}

void SheetSeeds(const fs::path& folder) {
  const std::pair<const char*, const char*> seeds[] = {
      {"a4_sheet", "page=a4,grid=3x7,label=63.5x38.1mm,top=15.15mm,left=7.25mm,pitch=66.04x38.1mm"},
      {"letter_sheet",
       "pitch=2.75inx1in,left=13.5pt,top=0.5in,label=2.625x1in,grid=3x10,page=letter"},
      {"own_page", "page=4x6in,grid=1x1,label=4x6in"},
      {"too_wide", "page=a4,grid=3x7,label=70x38.1mm"},
      {"no_unit", "page=a4,grid=2x2,label=1x1"},
      {"empty", ""},
  };
  for (const auto& [name, text] : seeds) WriteSeed(folder, name, text);
}

}  // namespace
}  // namespace rollbook

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <path of fuzz/corpus>\n");
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  rollbook::AnswerSeeds(corpus / "fuzz_answer_parser");
  rollbook::KeySeeds(corpus / "fuzz_line_editor");
  rollbook::RecordSeeds(corpus / "fuzz_record_formatting");
  rollbook::SheetSeeds(corpus / "fuzz_custom_sheet");
  return 0;
}
