// Fuzzes what the program does with the bytes of user records: the input, cut into 414-byte
// records (a shorter tail stays a tail), is written as a user file and read back, and every
// record goes through the mailing label and the member line of every report, one by one and
// in whole report and label runs. Record fields may hold any bytes, so the printer output is
// checked against the printer's column rules replayed independently from the bytes sent.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labels/label_run.h"
#include "labels/label_spacing.h"
#include "print_model/print_model.h"
#include "printer_channel/printer_channel.h"
#include "reports/report_run.h"
#include "reports/report_table.h"
#include "test_support/fake_console.h"
#include "userfile/user_file_reader.h"
#include "userfile/user_record.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostRecords = 24;
constexpr std::size_t kLabelWidths[] = {29, 26, 29};

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// A folder of its own for the user file, made at the first input and removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = fs::temp_directory_path() / "rollbook-fuzz-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr);
    folder_ = pattern;
  }
  ~Scratch() { fs::remove_all(folder_); }
  fs::path UserFile() const { return folder_ / "USERS.DAT"; }

 private:
  fs::path folder_;
};

// Replays the printer's column rule over the bytes it was sent: a byte of 32 or more advances
// the column, CR sets it to 0, backspace takes one off. The column never passes 80, the 80th
// character is followed at once by CR LF, and every statement sent here ended its line.
void CheckPrinterBytes(std::string_view bytes) {
  int column = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte >= 32) {
      ++column;
    } else if (byte == '\r') {
      column = 0;
    } else if (byte == '\b' && column > 0) {
      --column;
    }
    Check(column <= PrintTarget::kWidth);
    if (byte >= 32 && column == PrintTarget::kWidth) Check(bytes.substr(at + 1, 2) == "\r\n");
  }
  Check(bytes.empty() || bytes.ends_with("\r\n"));
}

// A printer channel whose column is looked at after every byte and line end.
class CheckedPrinter : public PrintTarget {
 public:
  explicit CheckedPrinter(test_support::MemoryPrinterOpener& memory) : channel_(memory) {}
  int CharactersOnLine() const override { return channel_.CharactersOnLine(); }
  void Put(std::uint8_t byte) override {
    channel_.Put(byte);
    CheckColumn();
  }
  void LineEnd() override {
    channel_.LineEnd();
    Check(channel_.CharactersOnLine() == 0);
  }

 private:
  void CheckColumn() const {
    const int column = channel_.CharactersOnLine();
    Check(column >= 0 && column <= PrintTarget::kWidth - 1);
  }
  PrinterChannel channel_;
};

std::vector<UserRecord> ReadAll(const fs::path& file, std::size_t expected_length) {
  UserFileReader reader(file);
  reader.Open();
  Check(reader.Length() == static_cast<std::int64_t>(expected_length));
  Check(reader.RecordCount() == static_cast<std::int64_t>(expected_length / UserRecord::kSize));
  std::vector<UserRecord> records;
  UserRecord record;
  while (reader.Next(record)) records.push_back(record);
  reader.Close();
  return records;
}

void CheckLabel(const UserRecord& record) {
  MailingLabel filled;
  filled.Fill(record);
  const std::array<std::string_view, 3> label = filled.lines();
  const std::string expected[] = {
      std::string(record.FirstName().substr(0, 14)) + ' ' +
          std::string(record.LastName().substr(0, 14)),
      std::string(record.StreetAddress()),
      std::string(record.City().substr(0, 14)) + ' ' + std::string(record.State().substr(0, 8)) +
          ' ' + std::string(record.ZipCode().substr(0, 5)),
  };
  test_support::MemoryPrinterOpener memory;
  CheckedPrinter printer(memory);
  for (std::size_t line = 0; line < label.size(); ++line) {
    Check(label[line].size() == kLabelWidths[line]);
    Check(label[line] == expected[line]);
    const std::size_t before = memory.bytes().size();
    PrintItem(printer, label[line], Ending::kNewLine);
    Check(memory.bytes().substr(before) == std::string(label[line]) + "\r\n");
  }
}

// The member line of `report` for one record, printed through the console and, item by item
// from the table, straight through a checked printer channel: the bytes must agree.
std::string CheckMemberLine(const ReportDefinition& report, const UserRecord& record) {
  test_support::TestConsole test;
  MemberLine(test.console, report.member_line, record);
  const std::string& bytes = test.printer.bytes();
  CheckPrinterBytes(bytes);
  Check(bytes.ends_with("\r\n"));

  test_support::MemoryPrinterOpener memory;
  CheckedPrinter printer(memory);
  for (std::size_t at = 0; at < report.member_line.size(); ++at) {
    const LineItem& item = report.member_line[at];
    const Ending ending =
        at + 1 == report.member_line.size() ? Ending::kNewLine : Ending::kKeepLine;
    switch (item.kind) {
      case LineItem::Kind::kField:
        PrintItem(printer, record.Text(item.field), ending);
        break;
      case LineItem::Kind::kNumber:
        PrintItem(printer, NumberText(item.number(record)).view(), ending);
        break;
      case LineItem::Kind::kLiteral:
        PrintItem(printer, item.literal, ending);
        break;
    }
  }
  Check(memory.bytes() == bytes);
  return bytes;
}

// Answers that let a report run print: the widest range, the lowest minimum, and for a text
// search the key of the first record (quoted, so that blanks and commas stay in it; without
// its control bytes, which a prompt does not type).
void ScriptCriterion(test_support::ScriptedKeys& keys, const ReportDefinition& report,
                     const std::vector<UserRecord>& records) {
  switch (report.kind) {
    case CriterionKind::kConfirm:
      keys.Answer("1");
      break;
    case CriterionKind::kRange:
      keys.Answer("-32768").Answer("32767");
      break;
    case CriterionKind::kMinimum:
      keys.Answer("-32768");
      break;
    case CriterionKind::kTextSearch: {
      std::string key = "A";
      if (!records.empty()) {
        key = records[0].Text(report.search.field).substr(0, report.search.length);
        std::erase_if(key, [](char c) { return static_cast<std::uint8_t>(c) < 0x20; });
      }
      if (key.empty() || key.find('"') != std::string::npos || key == "0") key = "A";
      keys.Answer('"' + key + '"');
      break;
    }
  }
  keys.Press(Key::Character('x'));  // the key the printer notice waits for
}

void CheckReportRun(const fs::path& file, const ReportDefinition& report,
                    const std::vector<UserRecord>& records, std::string_view member_lines) {
  test_support::TestConsole test;
  ScriptCriterion(test.keys, report, records);
  ReportRun(test.console, file, report);
  const std::string& bytes = test.printer.bytes();
  CheckPrinterBytes(bytes);
  Check(bytes.starts_with(std::string(kReportBanner) + "\r\n"));
  if (report.kind == CriterionKind::kConfirm) Check(bytes.ends_with(member_lines));
}

// The label run over every security level: each label is its three lines and the default gap.
void CheckLabelRun(const fs::path& file, const std::vector<UserRecord>& records) {
  test_support::TestConsole test;
  test.keys.Answer("-32768").Answer("32767");
  LabelSpacing spacing;
  SecurityLabels(test.console, file, spacing);
  std::string expected;
  MailingLabel label;
  for (const UserRecord& record : records) {
    label.Fill(record);
    for (const std::string_view line : label.lines()) expected += std::string(line) + "\r\n";
    expected += "\r\n\r\n\r\n";
  }
  Check(test.printer.bytes() == expected);
}

}  // namespace
}  // namespace rollbook

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rollbook;
  if (size >= (kMostRecords + 1) * UserRecord::kSize) return -1;
  static const Scratch scratch;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(scratch.UserFile(), std::ios::binary | std::ios::trunc) << bytes;

  const std::vector<UserRecord> records = ReadAll(scratch.UserFile(), size);
  Check(records.size() == size / UserRecord::kSize);
  for (std::size_t n = 0; n < records.size(); ++n) {
    const std::string_view stored(bytes.data() + n * UserRecord::kSize, UserRecord::kSize);
    Check(std::string_view(reinterpret_cast<const char*>(records[n].bytes().data()),
                           UserRecord::kSize) == stored);
    CheckLabel(records[n]);
  }
  for (const ReportDefinition* report : ReportTable()) {
    std::string member_lines;
    for (const UserRecord& record : records) member_lines += CheckMemberLine(*report, record);
    CheckReportRun(scratch.UserFile(), *report, records, member_lines);
  }
  CheckLabelRun(scratch.UserFile(), records);
  return 0;
}
