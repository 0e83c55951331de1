#pragma once

#include "labels/label_run.h"
#include "printer_channel/printer_channel.h"
#include "sheets/sheet.h"
#include "sheets/sheet_drawing.h"
#include "userfile/user_file_reader.h"

namespace rollbook {

// The mailing labels of the members within `range`, the same members in the same order with
// the same lines as the label run prints, laid out on `sheet` as one PDF document: one run of
// printing through `output`, drawn by what `maker` readies, each label as its member is read.
// The drawing is readied (the font found) and the user file opened before `output` is opened;
// a failure of the user file on the way ends the run unfinished, which an output written whole
// leaves untouched.
void PrintLabelSheets(UserFileReader& reader, const LevelRange& range, const Sheet& sheet,
                      const SheetLayout& layout, const SheetMaker& maker, PrinterOpener& output);

// The alignment page of `sheet` as one PDF document through `output`.
void PrintSheetTemplate(const Sheet& sheet, const SheetMaker& maker, PrinterOpener& output);

}  // namespace rollbook
