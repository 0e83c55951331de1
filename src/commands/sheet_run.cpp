#include "commands/sheet_run.h"

#include <string>
#include <vector>

#include "labels/label_text.h"

namespace rollbook {

namespace {

// One document as one run of printing.
void PrintDocument(PrinterOpener& output, const std::string& name,
                   const std::function<void(const PdfWrite&)>& draw) {
  const auto connection = output.Open();
  connection->BeginRun(name);
  draw([&](std::string_view bytes) { connection->Write(bytes); });
  connection->EndRun();
}

}  // namespace

void PrintLabelSheets(UserFileReader& reader, const LevelRange& range, const Sheet& sheet,
                      const SheetLayout& layout, PrinterOpener& output) {
  const LabelFont font = LabelFont::Find();
  std::vector<LabelText> labels;
  ForEachLabelMember(reader, range,
                     [&](const UserRecord& record) { labels.push_back(MailingLabelText(record)); });
  PrintDocument(output, "Labels " + std::string(sheet.name), [&](const PdfWrite& write) {
    WriteLabelSheets(sheet, labels, layout, font, write);
  });
}

void PrintSheetTemplate(const Sheet& sheet, PrinterOpener& output) {
  const LabelFont font = LabelFont::Find();
  PrintDocument(output, "Alignment page " + std::string(sheet.name),
                [&](const PdfWrite& write) { WriteSheetTemplate(sheet, font, write); });
}

}  // namespace rollbook
