/*
 * Sends a sheet drawing to an output as one run of printing: the drawer is readied first, then the
 * output is opened, and the PDF bytes are passed on as they are drawn, between the begin and the
 * end of the run.
 */
#include "commands/sheet_run.h"

#include <string>

#include "labels/label_text.h"

namespace rollbook {

namespace {

// One document as one run of printing.
void PrintDocument(PrinterOpener& output, const std::string& name,
                   const std::function<void(const PdfWrite&)>& draw) {
  const auto connection = output.Open();
  connection->BeginRun(name);
  draw([&](std::string_view bytes) { connection->Write(bytes); });
  // Reached only when `draw` returns; an exception from it leaves the run without its end.
  connection->EndRun();
}

}  // namespace

void PrintLabelSheets(UserFileReader& reader, const LevelRange& range, const Sheet& sheet,
                      const SheetLayout& layout, const SheetMaker& maker, PrinterOpener& output) {
  const auto drawer = maker.Ready();
  // A user file that cannot be opened opens no output.
  reader.Open();
  PrintDocument(output, "Labels " + std::string(sheet.name), [&](const PdfWrite& write) {
    const auto pdf = drawer->Labels(sheet, layout, write);
    ForEachLabelMember(reader, range,
                       [&](const UserRecord& record) { pdf->Add(MailingLabelText(record)); });
    pdf->Finish();
  });
}

// Needs no user file, so readying the drawer is all that comes before the output is opened.
void PrintSheetTemplate(const Sheet& sheet, const SheetMaker& maker, PrinterOpener& output) {
  const auto drawer = maker.Ready();
  PrintDocument(output, "Alignment page " + std::string(sheet.name),
                [&](const PdfWrite& write) { drawer->Template(sheet, write); });
}

}  // namespace rollbook
