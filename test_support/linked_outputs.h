#pragma once

#include "commands/run_command.h"
#include "sheet_pdf/sheet_pdf.h"
#include "workbook/workbook_writer.h"

namespace rollbook::test_support {

// The workbook and the PDF sheets as the program makes them.
struct LinkedOutputs {
  LinkedWorkbookMaker workbook;
  LinkedSheetMaker sheets;

  OutputMakers makers() const { return {workbook, sheets}; }
};

}  // namespace rollbook::test_support
