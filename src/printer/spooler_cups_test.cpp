// Jobs through a real print scheduler: a private cupsd on a socket of its own, with a raw queue
// and a queue with a PDF driver, whose backends append every job to a file and its title to
// another. Skipped, with the reason, where no such cupsd can be started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "printer/make_printer_opener.h"
#include "test_support/fake_console.h"
#include "test_support/printer_files.h"

// Handed to each program started here, which is how the CUPS_SERVER set in SetUp reaches lpadmin
// and lp.
extern char** environ;

namespace rollbook {
namespace {

using test_support::FileText;
using test_support::TempFolder;
using test_support::WriteFileText;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kCupsLibrary = "/usr/lib/cups";
constexpr const char* kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
constexpr const char* kPdfToText = "/usr/bin/pdftotext";
constexpr const char* kLp = "/usr/bin/lp";
// The same option SpoolerPrinter gives for text jobs, so the job sent by hand is declared as the
// same kind of text.
constexpr const char* kTextFormat = "document-format=text/plain;charset=utf-8";
// The longest a single wait may last, not a fixed delay: WaitUntil returns as soon as its
// condition holds.
constexpr auto kSchedulerPatience = std::chrono::seconds(30);

// Starts a program with its input from `input` ("/dev/null" when none) and its output thrown
// away.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
  std::vector<char*> argv;
  // posix_spawn wants char* but does not write to the strings. The pointers lead into `arguments`,
  // which must outlive the call.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Must come after standard output is opened on /dev/null, as it copies that descriptor; the
  // other way round, errors would go to the test's own output.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t process = -1;
  // No search through PATH is made, so the first argument must be a full path. On an error the
  // process number is not to be relied on, so -1 is set to mark the failure.
  if (posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ) != 0) process = -1;
  posix_spawn_file_actions_destroy(&actions);
  return process;
}

// A wait broken off by a signal is taken up again. A program ended by a signal gives -1, which no
// exit status can be.
int WaitFor(pid_t process) {
  int status = 0;
  while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tests the condition before the first sleep and then about every 100 ms. The steady clock keeps
// the deadline in place when the system time is changed.
template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kSchedulerPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// Gives -1 both for a program that could not be started and for one ended by a signal, so a caller
// that expects 0 sees either as a failure.
int RunToEnd(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
  const pid_t process = Spawn(arguments, input);
  return process > 0 ? WaitFor(process) : -1;
}

// What keeps a private cupsd with a text-formatting driver from being started here; "" when
// nothing does.
std::string MissingForTheScheduler() {
  if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0 || ::access(kLp, X_OK) != 0) {
    return "CUPS (cupsd, lpadmin, lp) is not installed";
  }
  if (!std::filesystem::exists(std::string(kCupsLibrary) + "/filter/texttopdf") ||
      !std::filesystem::exists(kPdfDriver)) {
    return "the text filters and the PDF driver (cups-filters) are not installed";
  }
  if (::access(kPdfToText, X_OK) != 0) return "pdftotext (poppler-utils) is not installed";
  if (::geteuid() != 0) return "a private cupsd with its own backend needs root";
  return "";
}

// Gives each test a scheduler of its own, with configuration, spool and printouts all under dir_.
// SetUp writes the files, points CUPS_SERVER at the private socket, starts cupsd and then adds the
// queues; the tests print through the code under test and read what the capture backend left in
// paper. TearDown stops the scheduler while dir_ still exists.
class CupsSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingForTheScheduler(); !missing.empty()) {
      // Leaves SetUp at once and the test body does not run. TearDown still does, and finds
      // scheduler_ at -1 with nothing to stop.
      GTEST_SKIP() << missing;
    }

    const auto root = dir_.path();
    // The filters and the backend run as an unprivileged user.
    std::filesystem::permissions(
        root,
        std::filesystem::perms::others_read | std::filesystem::perms::others_exec |
            std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
        std::filesystem::perm_options::add);
    for (const char* folder : {"spool", "cache", "state", "tmp", "log", "bin/backend"}) {
      std::filesystem::create_directories(root / folder);
    }
    ::chmod((root / "tmp").c_str(), 01777);
    // ServerBin is moved to root/bin so that the capture backend can be found there; the system's
    // own filters and helper programs are then reached through these links.
    std::filesystem::create_directory_symlink(std::string(kCupsLibrary) + "/filter",
                                              root / "bin/filter");
    std::filesystem::create_directory_symlink(std::string(kCupsLibrary) + "/daemon",
                                              root / "bin/daemon");
    // The backend runs as an unprivileged user: the printout goes to a folder anyone may write.
    std::filesystem::create_directory(root / "paper");
    ::chmod((root / "paper").c_str(), 01777);
    WriteConfiguration();
    const std::string socket = dir_ / "cups.sock";
    // Kept before it is overwritten, so that TearDown can put it back.
    if (const char* server = std::getenv("CUPS_SERVER")) saved_server_ = server;
    ::setenv("CUPS_SERVER", socket.c_str(), 1);

    // With -f cupsd stays in the foreground, so this process number remains the scheduler's own
    // and TearDown can signal it and wait for it.
    scheduler_ = Spawn({kCupsd, "-f", "-c", dir_ / "cupsd.conf", "-s", dir_ / "cups-files.conf"});
    ASSERT_GT(scheduler_, 0);
    // lpadmin can reach the scheduler only through the socket, so no queue is added before it
    // appears.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }));
    // The raw model passes bytes on without a filter, and -E after -p makes the queue accept and
    // print jobs. What follows "capture:" is the file the backend appends to.
    ASSERT_EQ(
        RunToEnd({kLpadmin, "-p", "rawq", "-E", "-v", "capture:" + paper("rawq"), "-m", "raw"}), 0);
    // Two queues with the same driver but separate papers, so that a job of the program can be
    // compared with one sent by hand.
    for (const char* queue : {"pdfq", "pdfq_by_hand"}) {
      ASSERT_EQ(RunToEnd({kLpadmin, "-p", queue, "-E", "-v", "capture:" + paper(queue), "-P",
                          kPdfDriver}),
                0);
    }
  }

  void TearDown() override {
    if (scheduler_ > 0) {
      ::kill(scheduler_, SIGTERM);
      // Waits for the end, so that the scheduler no longer writes into the folder when dir_ goes.
      WaitFor(scheduler_);
    }
    if (saved_server_) {
      ::setenv("CUPS_SERVER", saved_server_->c_str(), 1);
    } else {
      ::unsetenv("CUPS_SERVER");
    }
  }

  // What the queue's printer received, every job appended, and the titles of its jobs, one a
  // line, each written once its job is all in.
  std::string paper(const std::string& queue) const { return dir_ / ("paper/" + queue); }
  std::vector<std::string> Titles(const std::string& queue) const {
    std::vector<std::string> titles;
    std::istringstream lines(FileText(paper(queue) + ".titles"));
    for (std::string line; std::getline(lines, line);) titles.push_back(line);
    return titles;
  }
  // Counts all the queue's jobs since SetUp, not just new ones: after a second job the caller asks
  // for 2.
  bool WaitForJobs(const std::string& queue, std::size_t jobs) const {
    return WaitUntil([&] { return Titles(queue).size() >= jobs; });
  }
  // The text of the pages the queue printed, as pdftotext reads it.
  std::string PageText(const std::string& queue) const {
    const std::string text = paper(queue) + ".txt";
    // Jobs are appended to one paper, so this suits a queue that has printed a single job, as the
    // page queues here have.
    if (RunToEnd({kPdfToText, paper(queue), text}) != 0) return "(pdftotext failed)";
    return FileText(text);
  }
  std::string folder(const std::string& name) const { return dir_ / name; }

 private:
  void WriteConfiguration() {
    const std::string root = dir_.path();
    // Listens on the private socket only, and the policy asks for no login, so lpadmin and lp run
    // without a password prompt.
    WriteFileText(dir_ / "cupsd.conf",
                  "Listen " + root +
                      "/cups.sock\n"
                      "LogLevel warn\nWebInterface No\nBrowsing No\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                      "  </Limit>\n</Policy>\n");
    // Moves every folder and log cupsd writes to under the test's own root, away from those of a
    // scheduler installed on the machine.
    WriteFileText(dir_ / "cups-files.conf",
                  "ServerRoot " + root + "\nServerBin " + root + "/bin\nRequestRoot " + root +
                      "/spool\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nTempDir " +
                      root + "/tmp\nErrorLog " + root + "/log/error_log\nAccessLog " + root +
                      "/log/access_log\nPageLog " + root + "/log/page_log\nSystemGroup root\n");
    // Called without arguments, a backend must list its devices, hence the first branch. For a job
    // the third argument is the title and the sixth, when given, the file to print; otherwise the
    // job comes on standard input. The title is written after the data, so a line in .titles means
    // that job is complete. Mode 0755 lets cupsd run the script as an unprivileged user.
    const std::string backend = dir_ / "bin/backend/capture";
    WriteFileText(
        backend,
        "#!/bin/sh\n"
        "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
        "out=${DEVICE_URI#capture:}\n"
        "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n"
        "printf '%s\\n' \"$3\" >> \"$out.titles\"\n");
    ::chmod(backend.c_str(), 0755);
  }

  TempFolder dir_;
  pid_t scheduler_ = -1;
  // Empty when the variable was not set, in which case TearDown removes it again instead of
  // setting it to an empty text.
  std::optional<std::string> saved_server_;
};

TEST_F(CupsSpoolerTest, RawJobsArePrintedAsSentEachWithItsTitle) {
  // Control bytes and bytes above 0x7F would not survive a text filter, so finding them unchanged
  // on the paper shows that the job went through raw.
  const std::string first("Member list\r\n\0\x1a\xdb\xab\r\n", 18);
  const std::string second = "Label run\r\n";
  auto device = MakePrinterOpener("lp-raw:rawq")->Open();
  device->BeginRun("LogonsReport");
  device->Write(first);
  device->EndRun();
  // The first job is wholly on paper before the second is sent, so the file must read first, then
  // second.
  ASSERT_TRUE(WaitForJobs("rawq", 1));
  device->BeginRun("SecurityLabels");
  device->Write(second);
  device->EndRun();
  ASSERT_TRUE(WaitForJobs("rawq", 2));
  // Compared inside EXPECT_TRUE so that a failure prints the bytes escaped instead of raw.
  EXPECT_TRUE(FileText(paper("rawq")) == first + second)
      << test_support::Escaped(FileText(paper("rawq")));
  // The run's name comes back with the "Rollbook: " that BeginRun puts before it.
  const std::vector<std::string> titles{"Rollbook: LogonsReport", "Rollbook: SecurityLabels"};
  EXPECT_EQ(Titles("rawq"), titles);
}

// The driver's fonts carry no map back to the characters, so the page text is compared with
// that of the same lines written in UTF-8 by hand and printed with lp directly.
TEST_F(CupsSpoolerTest, TextJobsComeOutAsTheSameCharactersOnAPageQueue) {
  // Bytes of code page 437: 0x81 is ü, 0x90 is É and 0xAB is ½, the characters that the text by
  // hand spells in UTF-8.
  const std::string report =
      "Members of M\x81nchen and \x90vreux\r\n"
      "Uses 1 x 3\xAB Mailing Labels!\0\r\n";
  const std::string by_hand =
      "Members of M\u00FCnchen and \u00C9vreux\r\n"
      "Uses 1 x 3\u00BD Mailing Labels!\r\n";
  auto device = MakePrinterOpener("lp:pdfq")->Open();
  device->BeginRun("LabelTemplates");
  device->Write(report);
  device->EndRun();
  WriteFileText(folder("by_hand.txt"), by_hand);
  ASSERT_EQ(
      RunToEnd({kLp, "-d", "pdfq_by_hand", "-t", "Rollbook: LabelTemplates", "-o", kTextFormat},
               folder("by_hand.txt")),
      0);
  ASSERT_TRUE(WaitForJobs("pdfq", 1));
  ASSERT_TRUE(WaitForJobs("pdfq_by_hand", 1));

  const std::string printed = FileText(paper("pdfq"));
  EXPECT_NE(printed.find("%PDF-"), std::string::npos) << "the driver made no PDF";
  // The title given to lp ends up inside the PDF as well, so it is looked for in the document and
  // not only in what the backend was told.
  EXPECT_NE(printed.find("/Title (Rollbook: LabelTemplates)"), std::string::npos);
  const std::string text = PageText("pdfq");
  // Both sides went through the same driver and the same pdftotext, so whatever the fonts lose is
  // lost alike and a difference comes from the job's text.
  EXPECT_EQ(test_support::Escaped(text), test_support::Escaped(PageText("pdfq_by_hand")));
  EXPECT_EQ(Titles("pdfq"), std::vector<std::string>{"Rollbook: LabelTemplates"});
}

TEST_F(CupsSpoolerTest, AQueueTheSchedulerDoesNotKnowIsUnavailableWithLpsReason) {
  // Opening succeeds although the queue does not exist: the name is first put to the scheduler
  // when EndRun runs lp.
  auto device = MakePrinterOpener("lp:nosuchq")->Open();
  device->BeginRun("CityReport");
  // Needed for the failure to show: a run without bytes starts no job, and EndRun would return
  // without calling lp.
  device->Write("x\r\n");
  // Both stay empty when EndRun does not throw, and the checks below then fail.
  std::string message;
  std::string detail;
  try {
    device->EndRun();
  } catch (const Failure& failure) {
    message = failure.message();
    detail = failure.detail();
  }
  EXPECT_EQ(message, "Device unavailable");
  // The wording is lp's own, so only its start and its line end are checked. "lp: " also tells it
  // from the "lp ended with status" that stands in when lp says nothing.
  EXPECT_TRUE(detail.starts_with("lp: ")) << detail;
  EXPECT_TRUE(detail.ends_with("\n")) << detail;
}

}  // namespace
}  // namespace rollbook
