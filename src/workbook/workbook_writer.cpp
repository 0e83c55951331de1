#include "workbook/workbook_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "base/failure.h"
#include "workbook/workbook_check.h"

namespace rollbook {

namespace {

// Room for the autofilter's button beside a column's name.
constexpr std::size_t kFilterButtonWidth = 2;

// Makes a folder of its own beside `target`, readable by nobody else while the workbook is
// built in it.
std::filesystem::path MakeFolderBeside(const std::filesystem::path& target) {
  const std::filesystem::path parent = target.has_parent_path() ? target.parent_path() : ".";
  std::string pattern = (parent / ".rollbook-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Standard error on /dev/null while it lives: the workbook library prints its own lines about
// a failure there, and the program's one line says what failed.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

WorkbookWriter::WorkbookWriter(std::filesystem::path target, std::string_view worksheet_name,
                               std::span<const Column> columns)
    : target_(std::move(target)), column_count_(static_cast<std::uint16_t>(columns.size())) {
  folder_ = MakeFolderBeside(target_);
  if (folder_.empty()) Fail(std::strerror(errno));
  try {
    const QuietStandardError quiet;
    Start(worksheet_name);
    WriteHeader(columns);
  } catch (...) {
    Discard();
    throw;
  }
}

void WorkbookWriter::Start(std::string_view worksheet_name) {
  built_ = folder_ / "workbook.xlsx";
  // Row by row, the rows kept in unnamed files in the folder of its own rather than in memory.
  std::string scratch = folder_.string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = scratch.data();
  workbook_ = workbook_new_opt(built_.c_str(), &options);
  if (workbook_ == nullptr) Fail("out of memory");
  const std::string name(worksheet_name);
  worksheet_ = workbook_add_worksheet(workbook_, name.c_str());
  if (worksheet_ == nullptr) Fail("no worksheet can be named '" + name + "'");
}

WorkbookWriter::~WorkbookWriter() { Discard(); }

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
}

void WorkbookWriter::Row(std::span<const Cell> cells) {
  if (next_row_ == kMostRows) {
    Fail("more rows than a worksheet holds (" + std::to_string(kMostRows - 1) + ")");
  }
  for (lxw_col_t at = 0; at < cells.size(); ++at) {
    if (const auto* text = std::get_if<std::string_view>(&cells[at])) {
      // The library takes text ended by NUL.
      text_.assign(*text);
      Check(worksheet_write_string(worksheet_, next_row_, at, text_.c_str(), nullptr));
    } else {
      const auto number = static_cast<double>(std::get<std::int64_t>(cells[at]));
      Check(worksheet_write_number(worksheet_, next_row_, at, number, nullptr));
    }
  }
  ++next_row_;
}

void WorkbookWriter::Finish() {
  if (column_count_ > 0) {
    Check(worksheet_autofilter(worksheet_, 0, 0, next_row_ - 1,
                               static_cast<lxw_col_t>(column_count_ - 1)));
  }
  // The library does not look at the writes of its temporary files: a full disk or a file size
  // limit would leave rows out of a workbook that it calls done. The file of the rows is checked
  // here, the workbook it made from it after the closing.
  errno = 0;
  if (std::fflush(worksheet_->optimize_tmpfile) != 0 || std::ferror(worksheet_->optimize_tmpfile)) {
    Fail(errno != 0 ? std::strerror(errno) : "the rows could not be kept for the workbook");
  }
  lxw_error closed = LXW_NO_ERROR;
  {
    const QuietStandardError quiet;
    errno = 0;
    closed = workbook_close(workbook_);
  }
  workbook_ = nullptr;
  // The library names the step that failed; the system's reason, where it gave one, says why.
  if (closed != LXW_NO_ERROR && errno != 0) Fail(std::strerror(errno));
  Check(closed);
  if (const auto fault = WorkbookFault(built_)) Fail(*fault);
  if (::rename(built_.c_str(), target_.c_str()) != 0) Fail(std::strerror(errno));
  std::error_code ignored;
  std::filesystem::remove(folder_, ignored);
  folder_.clear();
}

void WorkbookWriter::Discard() {
  if (workbook_ != nullptr) lxw_workbook_free(workbook_);
  workbook_ = nullptr;
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}

void WorkbookWriter::Check(int error) const {
  if (error == LXW_NO_ERROR) return;
  Fail(lxw_strerror(static_cast<lxw_error>(error)));
}

void WorkbookWriter::Fail(std::string reason) const {
  Failure failure(std::move(reason));
  failure.set_subject(target_.string());
  throw failure;
}

std::unique_ptr<TableWriter> LinkedWorkbookMaker::Make(const std::filesystem::path& target,
                                                       std::string_view worksheet_name,
                                                       std::span<const Column> columns) const {
  return std::make_unique<WorkbookWriter>(target, worksheet_name, columns);
}

}  // namespace rollbook
