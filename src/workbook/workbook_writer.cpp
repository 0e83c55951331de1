#include "workbook/workbook_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "base/unique_fd.h"
#include "event_loop/signal_policy.h"

namespace rollbook {

namespace {

// Room for the autofilter's button beside a column's name.
constexpr std::size_t kFilterButtonWidth = 2;
// The most characters a page header holds.
constexpr std::size_t kLongestHeader = 255;

[[noreturn]] void Fail(const std::string& reason) { throw Failure(reason, reason + "\n"); }

// Fails, saying so in the program's own line, where the library could not open the files it
// needs (it would say so itself on standard error, in lines of its own).
void CheckDescriptors(int count) {
  if (!HasSpareDescriptors(count)) Fail(std::strerror(EMFILE));
}

}  // namespace

WorkbookWriter::WorkbookWriter(std::string file, std::string_view worksheet_name,
                               std::string_view title, std::span<const Column> columns)
    : file_(std::move(file)), column_count_(static_cast<std::uint16_t>(columns.size())) {
  try {
    Start(worksheet_name);
    WriteHeader(columns);
    SetUpPages(title);
  } catch (...) {
    if (workbook_ != nullptr) lxw_workbook_free(workbook_);
    throw;
  }
}

void WorkbookWriter::Start(std::string_view worksheet_name) {
  CheckDescriptors(kDescriptorsToStart);
  // Row by row, the rows kept in the library's temporary file rather than in memory.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  workbook_ = workbook_new_opt(file_.c_str(), &options);
  if (workbook_ == nullptr) Fail("out of memory");
  const std::string name(worksheet_name);
  worksheet_ = workbook_add_worksheet(workbook_, name.c_str());
  if (worksheet_ == nullptr) Fail("no worksheet can be named '" + name + "'");
}

WorkbookWriter::~WorkbookWriter() {
  if (workbook_ != nullptr) lxw_workbook_free(workbook_);
}

void WorkbookWriter::WriteHeader(std::span<const Column> columns) {
  lxw_format* bold = workbook_add_format(workbook_);
  format_set_bold(bold);
  for (lxw_col_t at = 0; at < column_count_; ++at) {
    const Column& column = columns[at];
    const auto width = std::max(column.width, column.name.size() + kFilterButtonWidth);
    Check(worksheet_set_column(worksheet_, at, at, static_cast<double>(width), nullptr));
    const std::string name(column.name);
    Check(worksheet_write_string(worksheet_, 0, at, name.c_str(), bold));
  }
  worksheet_freeze_panes(worksheet_, 1, 0);
  next_row_ = 1;
  if (column_count_ > 0) written_ = {1, 1};
}

namespace {

// A page header's text: "&" starts a code there, so an ampersand of the title is doubled.
std::string HeaderText(std::string_view code, std::string_view text) {
  std::string header(code);
  for (const char c : text) {
    if (c == '&') header += '&';
    header += c;
  }
  return header.substr(0, kLongestHeader);
}

}  // namespace

void WorkbookWriter::SetUpPages(std::string_view title) {
  worksheet_set_landscape(worksheet_);
  worksheet_fit_to_pages(worksheet_, 1, 0);
  Check(worksheet_repeat_rows(worksheet_, 0, 0));
  Check(worksheet_set_header(worksheet_, HeaderText("&C", title).c_str()));
  Check(worksheet_set_footer(worksheet_, "&CPage &P of &N"));
}

void WorkbookWriter::Row(std::span<const Cell> cells) {
  if (next_row_ == kMostRows) {
    Fail("more rows than a worksheet holds (" + std::to_string(kMostRows - 1) +
         " below the names)");
  }
  // The library writes no cell of an empty text, and no row without a cell.
  bool written = false;
  for (lxw_col_t at = 0; at < cells.size(); ++at) {
    if (const auto* text = std::get_if<std::string_view>(&cells[at])) {
      // The library takes text ended by NUL.
      text_.assign(*text);
      Check(worksheet_write_string(worksheet_, next_row_, at, text_.c_str(), nullptr));
      written = written || !text->empty();
    } else {
      const auto number = static_cast<double>(std::get<std::int64_t>(cells[at]));
      Check(worksheet_write_number(worksheet_, next_row_, at, number, nullptr));
      written = true;
    }
  }
  ++next_row_;
  if (written) written_ = {written_.rows + 1, next_row_};
}

void WorkbookWriter::Finish() {
  if (column_count_ > 0) {
    Check(worksheet_autofilter(worksheet_, 0, 0, next_row_ - 1,
                               static_cast<lxw_col_t>(column_count_ - 1)));
  }
  CheckDescriptors(kDescriptorsToClose);
  // The close writes the whole workbook and the read back checks it, neither looking at a
  // signal: one that comes meanwhile ends the process at once (the file is not the target's
  // yet).
  const LongLibraryCall closing;
  errno = 0;
  const lxw_error closed = workbook_close(workbook_);
  workbook_ = nullptr;
  // The library names the step that failed; the system's reason, where it gave one, says why.
  if (closed != LXW_NO_ERROR && errno != 0) Fail(std::strerror(errno));
  Check(closed);
  if (const auto fault = WorkbookFault(file_, std::span(&written_, 1))) Fail(*fault);
}

void WorkbookWriter::Check(int error) const {
  if (error == LXW_NO_ERROR) return;
  Fail(lxw_strerror(static_cast<lxw_error>(error)));
}

std::unique_ptr<TableWriter> LinkedWorkbookMaker::Make(const std::string& file,
                                                       std::string_view worksheet_name,
                                                       std::string_view title,
                                                       std::span<const Column> columns) const {
  return std::make_unique<WorkbookWriter>(file, worksheet_name, title, columns);
}

}  // namespace rollbook
