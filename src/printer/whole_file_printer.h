#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "printer/printer_options.h"
#include "printer/whole_file.h"
#include "printer_channel/printer_channel.h"

namespace rollbook {

// A document written to a file whole or not at all (WholeFile): the target takes the bytes
// only when the run ends (EndRun); a run that does not end leaves it as it was. "-",
// "/dev/stdout" and "/dev/fd/1" are standard output, which gets the whole document at the end.
class WholeFilePrinter : public PrinterConnection {
 public:
  // Throws Failure, named after `path`, when the target is refused or the folder cannot take
  // a new file (see WholeFile::Open).
  static std::unique_ptr<WholeFilePrinter> Open(const std::string& path,
                                                const PrinterOptions& options);

  void Write(std::string_view bytes) override;
  // Puts the file in its place; once done, later writes start no new file.
  void EndRun() override;

 private:
  explicit WholeFilePrinter(WholeFile file) : file_(std::move(file)) {}

  WholeFile file_;
  bool done_ = false;
};

}  // namespace rollbook
