/*
 * Runs the spooler connection against a small shell script named `lp` in a temporary folder, which
 * leaves the arguments and the input of each job it is given as numbered files. The tests open a
 * connection from a printer setting, write bytes, end the run, and then read those files or the
 * Failure that came out. Since `lp` starts only when a run ends, a check for a job makes sense
 * only after EndRun. The helpers behind the connection (queue names, program search, line ends,
 * message cutting) are also tested directly from tables of cases.
 */
#include "printer/spooler_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "printer/make_printer_opener.h"
#include "test_support/fake_console.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::FileText;
using test_support::ManyLines;
using test_support::TempFolder;
using test_support::WriteFileText;

// The value expected after `-o` for a text job; raw and PDF jobs carry other values.
constexpr const char* kTextOption = "document-format=text/plain;charset=utf-8";

// The stop message and the detail of the Failure that `action` throws.
template <typename Action>
std::pair<std::string, std::string> FailureAndDetail(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return {failure.message(), failure.detail()};
  }
  // Two empty strings when nothing was thrown, so a missing Failure shows up as an unequal
  // message. Exceptions of other types pass through and fail the test.
  return {};
}

void MakeExecutable(const std::string& path, const std::string& script) {
  WriteFileText(path, script);
  ::chmod(path.c_str(), 0755);
}

// A stand-in `lp` (test_support::RecordingLpScript) in the folder the spooler searches.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLp(0);
    // A folder without `lp` comes first, so the search has to go on to the second entry to find
    // the script.
    options_.program_path = "/nowhere:" + dir_.path().string();
    // As in the program: the spooler sits inside the watch for terminating signals.
    options_.termination = [] { return std::optional<int>(); };
  }

  // Replaces the script at the same path, so a test can change how `lp` ends after SetUp has run.
  void InstallLp(int exit_status, const std::string& complaint = "lp: talking on stderr") {
    MakeExecutable(dir_ / "lp", test_support::RecordingLpScript(exit_status, complaint));
  }

  // Clears the records so that the next job can be checked as number 1 again. The loop stops at
  // the first number without an arguments file, so it relies on the numbers having no gaps.
  void ForgetJobs() const {
    for (int job = 1; Spawned(job); ++job) {
      std::filesystem::remove(dir_ / ("args." + std::to_string(job)));
      std::filesystem::remove(dir_ / ("job." + std::to_string(job)));
    }
  }
  // Takes the options as they stand at the call: a test that changes `options_` must do so before
  // it opens.
  std::unique_ptr<PrinterConnection> Open(const std::string& setting) const {
    return MakePrinterOpener(setting, options_)->Open();
  }
  std::string Arguments(int job) const { return FileText(dir_ / ("args." + std::to_string(job))); }
  std::string Job(int job) const { return FileText(dir_ / ("job." + std::to_string(job))); }
  // The arguments file is the sign that `lp` ran, whatever became of the job afterwards.
  bool Spawned(int job) const {
    return std::filesystem::exists(dir_ / ("args." + std::to_string(job)));
  }

  TempFolder dir_;
  PrinterOptions options_;
};

TEST_F(SpoolerTest, EachRunIsOneTitledJobForTheQueue) {
  struct Case {
    const char* setting;
    std::string queue_arguments;
    std::string format_option;
    std::string first_job;  // what `lp` reads of the first run
  };
  const std::string first("Line 1\r\n\0\x1a\xdb\xab\x81\r\n", 15);
  const Case cases[] = {
      {"lp:Office_2.q", "-d\nOffice_2.q\n", kTextOption, "Line 1\n\x1a\u2588\u00BD\u00FC\n"},
      {"lp:", "", kTextOption, "Line 1\n\x1a\u2588\u00BD\u00FC\n"},
      {"lp-raw:Labels-1", "-d\nLabels-1\n", "raw", first},
      {"lp-raw:", "", "raw", first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ForgetJobs();
    auto device = Open(c.setting);
    device->BeginRun("LogonsReport");
    EXPECT_FALSE(Spawned(1)) << "nothing is started before the first byte";
    device->Write(first.substr(0, 8));
    device->Write(first.substr(8));
    device->EndRun();
    device->EndRun();  // a run with nothing printed is no job
    device->BeginRun("SecurityLabels");
    device->Write("Line 2\r\n");
    device->EndRun();
    const std::string second_job = c.format_option == "raw" ? "Line 2\r\n" : "Line 2\n";

    EXPECT_EQ(Arguments(1),
              c.queue_arguments + "-t\nRollbook: LogonsReport\n-o\n" + c.format_option + "\n");
    EXPECT_EQ(test_support::Escaped(Job(1)), test_support::Escaped(c.first_job));
    EXPECT_EQ(Arguments(2),
              c.queue_arguments + "-t\nRollbook: SecurityLabels\n-o\n" + c.format_option + "\n");
    EXPECT_EQ(Job(2), second_job);
    // Two runs printed something and the repeated EndRun did not, so the count stops at two.
    EXPECT_FALSE(Spawned(3));
  }
}

// A PDF goes to the spooler as it is, one job for the run, or none when the run does not end.
TEST_F(SpoolerTest, APdfIsOneJobOfItsExactBytes) {
  // Holds what a text job would alter: CR LF pairs, a NUL and bytes above 0x7f. The explicit
  // length keeps the part after the NUL.
  const std::string pdf("%PDF-1.5\r\n\0\xe2\xe3\r\n%%EOF\r", 22);
  {
    auto device = MakePdfSpoolerOpener(ReadPrinterSetting("lp:Labels"), options_)->Open();
    device->BeginRun("Labels 5160");
    device->Write(pdf.substr(0, 10));
    device->Write(pdf.substr(10));
    EXPECT_FALSE(Spawned(1));
    device->EndRun();
  }
  EXPECT_EQ(Arguments(1),
            "-d\nLabels\n-t\nRollbook: Labels 5160\n-o\ndocument-format=application/pdf\n");
  EXPECT_EQ(test_support::Escaped(Job(1)), test_support::Escaped(pdf));
  {
    auto device = MakePdfSpoolerOpener(ReadPrinterSetting("lp:"), options_)->Open();
    device->BeginRun("Labels 5160");
    // The block closes without EndRun, so the gathered bytes go away with the device.
    device->Write(pdf);
  }
  EXPECT_FALSE(Spawned(2));
}

TEST_F(SpoolerTest, ARunNeverNamedIsTitledRollbook) {
  auto device = Open("lp:q");
  device->Write("x\r\n");
  device->EndRun();
  EXPECT_EQ(Arguments(1), "-d\nq\n-t\nRollbook\n-o\n" + std::string(kTextOption) + "\n");
}

TEST_F(SpoolerTest, TextThatComesToNothingStartsNoJob) {
  auto device = Open("lp:q");
  // The run did get bytes, but text conversion drops NULs and leaves nothing to send, which counts
  // as an empty run. The same device then takes a further run, and that one is job 1.
  device->Write(std::string(3, '\0'));
  device->EndRun();
  EXPECT_FALSE(Spawned(1));
  device->Write(std::string("a\0b", 3));
  device->EndRun();
  EXPECT_EQ(Job(1), "ab");
}

// A run that does not end (a signal, a stop) ends with the device: the spooler gets nothing.
TEST_F(SpoolerTest, ARunThatNeverEndsIsNoJob) {
  for (const char* setting : {"lp:q", "lp-raw:q"}) {
    auto device = Open(setting);
    device->BeginRun("LogonsReport");
    device->Write(ManyLines());
    // A flush is not the end of a run: it must not hand the gathered lines to `lp`.
    device->Flush();
  }
  EXPECT_FALSE(Spawned(1));
}

TEST_F(SpoolerTest, TextJobsEndLinesWithLineFeedAndKeepALoneReturn) {
  struct Case {
    std::vector<std::string> writes;
    std::string text_job;
  };
  const Case cases[] = {
      {{"a\r\n", "b\r\n"}, "a\nb\n"}, {{"a\rb\r\n"}, "a\rb\n"},  // a CR inside a field stays
      {{"a\r", "\nb\r\n"}, "a\nb\n"},  // the pair split between two writes
      {{"a\r", "b"}, "a\rb"},          // a CR held at a write's end stays before what follows
      {{"a\r\r\n"}, "a\r\n"},         {{"end\r"}, "end\r"},  // and at the run's end
  };
  for (const Case& c : cases) {
    std::string raw;
    // The writes joined as they are: what a raw queue must receive, however the bytes were split.
    for (const std::string& write : c.writes) raw += write;
    SCOPED_TRACE(test_support::Escaped(raw));
    for (const char* setting : {"lp:q", "lp-raw:q"}) {
      ForgetJobs();
      auto device = Open(setting);
      for (const std::string& write : c.writes) {
        device->Write(write);
        // Flushing between writes must not let go of a held CR. With "a\r" and then "\nb\r\n", a
        // CR released here would make the text job "a\r\nb\n" instead of "a\nb\n".
        device->Flush();
      }
      device->EndRun();
      const std::string expected = std::string(setting) == "lp:q" ? c.text_job : raw;
      EXPECT_EQ(test_support::Escaped(Job(1)), test_support::Escaped(expected)) << setting;
    }
  }
}

TEST(LineFeedEndsTest, EachCallSeesThePairSplitAcrossCalls) {
  LineFeedEnds ends;
  EXPECT_EQ(ends.Convert("x\r"), "x");
  // The second CR shows that the first was alone, so the first comes out and the second is held in
  // its place. The LF that follows completes a pair with the second, which is dropped, leaving
  // Finish nothing to return.
  EXPECT_EQ(ends.Convert("\r"), "\r");
  EXPECT_EQ(ends.Convert("\n"), "\n");
  EXPECT_EQ(ends.Finish(), "");
  EXPECT_EQ(ends.Convert("y\r"), "y");
  EXPECT_EQ(ends.Finish(), "\r");
}

TEST_F(SpoolerTest, WhatLpSaysStaysOffTheScreen) {
  TempFolder out;
  const std::string captured = out / "captured";
  UniqueFd capture(::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  ASSERT_TRUE(capture.valid());
  // A child process inherits descriptors 1 and 2, so the descriptors themselves are redirected,
  // not just the C++ streams. No assertion stands between here and the restoring calls, because an
  // early return would leave the test's own output in the file.
  UniqueFd saved_out(::dup(STDOUT_FILENO));
  UniqueFd saved_err(::dup(STDERR_FILENO));
  ::dup2(capture.get(), STDOUT_FILENO);
  ::dup2(capture.get(), STDERR_FILENO);
  for (const int status : {0, 1}) {
    InstallLp(status);
    auto device = Open("lp:q");
    device->Write("x\r\n");
    // With status 1 the Failure is expected and swallowed; only what reached the two descriptors
    // matters here.
    FailureOf([&] { device->EndRun(); });
  }
  ::dup2(saved_out.get(), STDOUT_FILENO);
  ::dup2(saved_err.get(), STDERR_FILENO);
  // Proves that both scripts ran, without which an empty capture would say nothing.
  ASSERT_TRUE(Spawned(2));
  EXPECT_EQ(FileText(captured), "");
}

TEST_F(SpoolerTest, BadQueueNamesStartNothing) {
  for (const char* prefix : {"lp:", "lp-raw:"}) {
    for (const char* queue : {"a b", "x;rm", "../q", "q/x", "$(id)", "name\n", "\xc3\xa9"}) {
      const std::string setting = std::string(prefix) + queue;
      // The refusal comes from opening, before a byte is written. The last name is a letter
      // outside ASCII, which does not count as a letter here.
      EXPECT_EQ(FailureOf([&] { Open(setting); }), "Device unavailable") << setting;
    }
    // One character past the limit of 127.
    const std::string too_long = prefix + std::string(128, 'q');
    EXPECT_EQ(FailureOf([&] { Open(too_long); }), "Device unavailable");
  }
  EXPECT_FALSE(Spawned(1));
}

TEST(IsQueueNameTest, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"Office", true},
      {"raw-1_a.b", true},
      {std::string(127, 'q'), true},
      {"", false},
      {"a b", false},
      {"x;rm", false},
      {"../q", false},
      {std::string(128, 'q'), false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsQueueName(c.name), c.valid) << c.name;
}

TEST_F(SpoolerTest, LpRefusingTheJobIsUnavailableWithWhatItSaid) {
  InstallLp(1, "lp: The printer or class does not exist.");
  auto device = Open("lp:q");
  device->Write("x\r\n");
  const auto [message, detail] = FailureAndDetail([&] { device->EndRun(); });
  EXPECT_EQ(message, "Device unavailable");
  // The line gains a '\n' if it had none, as ShortMessage ends its lines.
  EXPECT_EQ(detail, "lp: The printer or class does not exist.\n");
  EXPECT_TRUE(Spawned(1));
}

TEST_F(SpoolerTest, LpFailingSilentlyTellsItsStatus) {
  // Reads its whole input and says nothing, so the detail has to be made from the exit status.
  MakeExecutable(dir_ / "lp", "#!/bin/sh\ncat >/dev/null\nexit 3\n");
  auto device = Open("lp-raw:q");
  device->Write("x\r\n");
  EXPECT_EQ(
      FailureAndDetail([&] { device->EndRun(); }),
      std::make_pair(std::string("Device unavailable"), std::string("lp ended with status 3\n")));
}

TEST_F(SpoolerTest, NoLpIsUnavailable) {
  TempFolder empty;
  options_.program_path = empty.path().string();
  const auto [message, detail] = FailureAndDetail([&] { Open("lp:q"); });
  EXPECT_EQ(message, "Device unavailable");
  EXPECT_NE(detail.find("no lp command in " + empty.path().string()), std::string::npos) << detail;
}

TEST_F(SpoolerTest, LpEndingBeforeItReadsIsUnavailable) {
  // Closes its input at once, complains and fails, without reading any of the job.
  MakeExecutable(dir_ / "lp", "#!/bin/sh\nexec 0<&-\necho 'lp: Unable to connect' >&2\nexit 1\n");
  auto device = Open("lp:q");
  std::string lines;
  while (lines.size() < 1'000'000) lines += "A line that lp never reads\r\n";
  // About a megabyte is more than a pipe usually holds, so feeding `lp` through one could break on
  // the write. The run is gathered in a file first, and the detail is still what `lp` said.
  const auto [message, detail] = FailureAndDetail([&] {
    device->Write(lines);
    device->EndRun();
  });
  EXPECT_EQ(message, "Device unavailable");
  EXPECT_EQ(detail, "lp: Unable to connect\n");
}

// The current folder of the test while it lives.
class InFolder {
 public:
  // The old folder is saved in the initializer, before the body changes it; the destructor goes
  // back there.
  explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(FindProgramTest, OnlyAbsoluteFoldersAreSearched) {
  TempFolder here;
  TempFolder first;
  TempFolder second;
  for (const auto& folder : {here.path(), here.path() / "bin", second.path()}) {
    std::filesystem::create_directories(folder);
    MakeExecutable(folder / "tool", "#!/bin/sh\n");
  }
  // A file with the right name but no execute permission must be passed over, and the executable
  // in "sub" must not be found, as folders are not searched in depth.
  WriteFileText(first / "tool", "not executable");
  std::filesystem::create_directory(first / "sub");
  MakeExecutable(first / "sub/tool", "#!/bin/sh\n");
  // Declared after the temporary folders, so it is destroyed first and the test has left `here`
  // before that folder is removed. From here ".", "bin" and the empty entry all lead to an
  // executable "tool", so skipping them is a real choice.
  const InFolder in_here(here.path());

  struct Case {
    std::string path;
    std::optional<std::string> found;
  };
  const std::string second_tool = second / "tool";
  const Case cases[] = {
      {second.path().string(), second_tool},
      {second.path().string() + "/", second_tool},
      {first.path().string() + ":" + second.path().string(), second_tool},
      {"bin:" + second.path().string(), second_tool},
      {".:bin::" + second.path().string(), second_tool},
      {first.path().string(), std::nullopt},
      {"", std::nullopt},  // /usr/bin:/bin, which have no "tool"
      {":", std::nullopt},
      {".", std::nullopt},
      {"bin", std::nullopt},
      {"./bin:", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindProgram("tool", c.path), c.found) << c.path;
  // The default order puts /usr/bin before /bin, which decides the answer where both hold `sh`.
  EXPECT_EQ(FindProgram("sh", ""), std::optional<std::string>("/usr/bin/sh"));
  EXPECT_EQ(FindProgram("sh", "/nowhere:/bin"), std::optional<std::string>("/bin/sh"));
}

TEST_F(SpoolerTest, AnLpInTheCurrentFolderIsNeverRun) {
  // The current folder now holds the working script from SetUp, so a search that accepted relative
  // entries would find it.
  const InFolder in_dir(dir_.path());
  for (const char* path : {".", ":", "lp-folder:."}) {
    options_.program_path = path;
    EXPECT_EQ(FailureOf([&] { Open("lp:q"); }), "Device unavailable") << path;
  }
  EXPECT_FALSE(Spawned(1));
}

TEST(ShortMessageTest, FewLinesOfPlainText) {
  struct Case {
    std::string said;
    std::string message;
  };
  // Longer than the 200 characters a line keeps. The cases also show that four lines are kept,
  // that a line of spaces counts as empty, and that only the escape byte itself becomes '?',
  // leaving "[2J" as plain text.
  const std::string long_line(300, 'w');
  const Case cases[] = {
      {"", ""},
      {"\n \n", ""},
      {"lp: one", "lp: one\n"},
      {"lp: one\r\n\nlp: two\n", "lp: one\nlp: two\n"},
      {"1\n2\n3\n4\n5\n6\n", "1\n2\n3\n4\n"},
      {long_line + "\n", std::string(200, 'w') + "\n"},
      {"bell\a and \x1b[2J escape\n", "bell? and ?[2J escape\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortMessage(c.said), c.message) << c.said;
}

}  // namespace
}  // namespace rollbook
