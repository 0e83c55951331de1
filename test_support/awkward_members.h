#pragma once

#include <string>
#include <vector>

#include "test_support/table_readers.h"

namespace rollbook::test_support {

// A user file of members whose fields a spreadsheet or a careless writer gets wrong: names
// that look like formulas, zip codes with leading zeros, a phone number beginning with "+",
// quotes and commas in a street, the extreme counters, code page 437 letters and control bytes,
// and a member with every field blank; then a tail that is no record.
std::string AwkwardMembersFile();

// The column names of the export.
std::vector<std::string> ExportColumnNames();

// The export of AwkwardMembersFile: every field of every member, after its record number.
std::vector<std::vector<ReadCell>> AwkwardMembersExport();

}  // namespace rollbook::test_support
