#include "printer/standard_output_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/unique_fd.h"
#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using test_support::FileText;
using test_support::ManyLines;
using test_support::TempFolder;
using test_support::WriteCalls;

// Descriptor 1 is `target` while this lives, and what it was before afterwards.
class StandardOutputAs {
 public:
  explicit StandardOutputAs(int target) : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    ::dup2(target, STDOUT_FILENO);
  }
  ~StandardOutputAs() { ::dup2(saved_.get(), STDOUT_FILENO); }

 private:
  UniqueFd saved_;
};

// Hands the connection `lines` one line at a time, as the printer channel of a printer port
// does, and ends the run; the write calls that took.
long WriteCallsToPrint(std::string_view lines) {
  PrinterOptions options;
  options.standard_output = true;
  const auto printer = MakePrinterOpener("-", options)->Open();
  const long before = WriteCalls();
  while (!lines.empty()) {
    const std::size_t line = lines.find('\n') + 1;
    printer->Write(lines.substr(0, line));
    lines.remove_prefix(line);
  }
  printer->EndRun();
  return WriteCalls() - before;
}

// The lines as text for people: LF line ends.
std::string WithLineFeeds(std::string bytes) {
  std::erase(bytes, '\r');
  return bytes;
}

// Into a pipe or a file the lines go in blocks, into a device each line in its own write, as
// text with LF line ends wherever they go. The sanitizers make a few writes of their own, so
// the counts are compared with the lines'.
TEST(StandardOutputPrinterTest, APipeOrAFileTakesBlocksADeviceEachLine) {
  const std::string all = ManyLines();
  const std::string text = WithLineFeeds(all);
  const auto lines = static_cast<long>(std::count(all.begin(), all.end(), '\n'));
  ASSERT_GE(WriteCalls(), 0) << "no write count for this thread";

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd reader(ends[0]);
  const UniqueFd writer(ends[1]);
  // Room for every line, so that nothing waits for the reader.
  ASSERT_GE(::fcntl(writer.get(), F_SETPIPE_SZ, 1 << 20), static_cast<int>(all.size()));
  long calls = 0;
  {
    const StandardOutputAs pipe(writer.get());
    calls = WriteCallsToPrint(all);
  }
  EXPECT_LT(calls, lines / 20) << "into a pipe";
  std::string held(all.size() + 1, '\0');
  EXPECT_EQ(::read(reader.get(), held.data(), held.size()), static_cast<ssize_t>(text.size()));
  held.resize(text.size());
  EXPECT_EQ(held, text);

  const TempFolder dir;
  const std::string path = dir / "preview.txt";
  const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  {
    const StandardOutputAs filed(file.get());
    calls = WriteCallsToPrint(all);
  }
  EXPECT_LT(calls, lines / 20) << "into a file";
  EXPECT_EQ(FileText(path), text);

  const UniqueFd device(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  {
    const StandardOutputAs null_device(device.get());
    calls = WriteCallsToPrint(all);
  }
  EXPECT_GE(calls, lines) << "into a device";
}

}  // namespace
}  // namespace rollbook
