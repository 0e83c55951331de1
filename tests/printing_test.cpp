// Printing through the built program in a terminal: spooler jobs whole or not at all, text jobs
// with LF line ends, the lines written in blocks (counted from the kernel's own tally of write
// calls, /proc/PID/io), the file size limit, two runs into one printer file, and a printer
// file that is another user's link.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "printer/gathering_printer.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/end_to_end/session_steps.h"
#include "test_support/printer_files.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/signal_sender.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

// A long run, for the counts of writes and the whole spooler jobs.
constexpr int kLongRun = 60'000;
// Long enough a run that the test catches the program in its middle also on one busy core:
// the lines go out in 64 KiB blocks, millions a second.
constexpr int kStoppableRun = 200'000;
constexpr milliseconds kLongPatience{60'000};
constexpr int kHeaderLines = 6;
// How often a test tries to catch a run in its middle.
constexpr int kAttempts = 5;
// The program runs at this nice value where the test must stop it in the middle of a run: on
// one core the test then gets the processor as soon as it asks.
constexpr int kLowestPriority = 19;

const std::string& LongRunMembers() {
  static const std::string members = NumberedMembers(kLongRun);
  return members;
}

const std::string& StoppableRunMembers() {
  static const std::string members = NumberedMembers(kStoppableRun);
  return members;
}

// What the complete list prints after its header for members 1 to `count`, lines ended by
// `line_end`.
std::string MemberLines(int count, std::string_view line_end = "\r\n") {
  std::string lines;
  for (int number = 1; number <= count; ++number) {
    lines += NumberedMemberLine(number);
    lines += line_end;
  }
  return lines;
}

// Where the header ends: just after its sixth line end.
std::size_t AfterHeader(std::string_view report, std::string_view line_end = "\r\n") {
  std::size_t at = 0;
  for (int line = 0; line < kHeaderLines; ++line) {
    at = report.find(line_end, at);
    if (at == std::string_view::npos) return report.size();
    at += line_end.size();
  }
  return at;
}

// The report menu, drawn again once a report has printed.
void AwaitReportMenu(VtermSession& session) {
  ASSERT_TRUE(session.WaitForRow(23, At(17, "Choose 1-13 >"), kLongPatience))
      << Framed(session.Text());
}

// The targets of the files `process` holds open.
std::vector<std::string> OpenTargets(pid_t process) {
  std::vector<std::string> targets;
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    std::error_code unreadable;
    const fs::path target = fs::read_symlink(entry.path(), unreadable);
    if (!unreadable) targets.push_back(target.string());
  }
  return targets;
}

bool HoldsFileIn(pid_t process, const fs::path& folder) {
  for (const std::string& target : OpenTargets(process)) {
    if (target.starts_with(folder.string() + "/")) return true;
  }
  return false;
}

// The size of the file the process holds open in `folder` (0 when it holds none there).
std::uintmax_t HeldSizeIn(pid_t process, const fs::path& folder) {
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    std::error_code unreadable;
    const fs::path target = fs::read_symlink(entry.path(), unreadable);
    if (unreadable || !target.string().starts_with(folder.string() + "/")) continue;
    const std::uintmax_t size = fs::file_size(entry.path(), unreadable);
    if (!unreadable) return size;
  }
  return 0;
}

void LimitFileSize(pid_t process, rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  ASSERT_EQ(::prlimit(process, RLIMIT_FSIZE, &limit, nullptr), 0);
}

// A stand-in for `lp` that records a job only once its input has ended whole: its arguments
// in args.N and its input in job.N.
class StandInSpooler {
 public:
  StandInSpooler() {
    const fs::path lp = bin_ / "lp";
    WriteFileText(lp,
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "cat > \"$dir/reading.$$\" || exit 1\n"
                  "printf '%s\\n' \"$@\" > \"$dir/args.$$\"\n"
                  "mv \"$dir/reading.$$\" \"$dir/job.$$\"\n");
    fs::permissions(lp, fs::perms::owner_all);
  }

  Environment For(const std::string& setting) const {
    return {{"ROLLBOOK_PRINTER", setting},
            {"PATH", bin_.path().string() + ":/usr/bin:/bin"},
            {"TMPDIR", job_folder_.path().string()}};
  }
  // Every file the stand-in wrote or began.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(bin_.path())) {
      if (entry.path().filename() != "lp") files.push_back(entry.path());
    }
    return files;
  }
  std::vector<std::string> Jobs() const {
    std::vector<std::string> jobs;
    for (const fs::path& file : Files()) {
      if (file.filename().string().starts_with("job.")) jobs.push_back(FileText(file));
    }
    return jobs;
  }
  // Where the program gathers a run.
  const fs::path& job_folder() const { return job_folder_.path(); }

 private:
  TempFolder bin_;
  TempFolder job_folder_;
};

// Whether the process is stopped (by SIGSTOP), as its status in /proc says.
bool IsStopped(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string pid;
  std::string name;
  std::string state;
  stat >> pid >> name >> state;
  return state == "T";
}

// Waits, as briefly as it can, until `done` holds; false when it did not within the patience.
bool SpinUntil(const std::function<bool()>& done) {
  return test_support::SpinUntil(done, kLongPatience);
}

// Makes the program the last to run when the core is busy, so that a test that shares its
// core with it still sees it in the middle of a run.
void RunLast(pid_t process) { ::setpriority(PRIO_PROCESS, static_cast<id_t>(process), 19); }

// Stops the process and waits until it has stopped.
void Stop(pid_t process) {
  ::kill(process, SIGSTOP);
  EXPECT_TRUE(SpinUntil([process] { return IsStopped(process); })) << "not stopped";
}

// Whether the process has a child (`lp`, once the run has ended), as /proc says.
bool HasChildren(pid_t process) {
  const fs::path tasks = "/proc/" + std::to_string(process) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::ifstream children(task.path() / "children");
    std::string child;
    if (children >> child) return true;
  }
  return false;
}

// Stops the program in the middle of a run, while it gathers the job. False when the run
// ended before the test could stop it: the run is short, and the test may be slow to look.
// Stopped, the program shows where it is: it holds the gathered file both while it gathers
// and while `lp` runs, so only a program with no child yet is in the middle of its run.
bool StopInTheMiddleOfTheRun(VtermSession& session, const StandInSpooler& spooler) {
  RunLast(session.pid());
  StartCompleteList(session);
  if (::testing::Test::HasFatalFailure()) return false;
  const bool gathering = SpinUntil(
      [&] { return HoldsFileIn(session.pid(), spooler.job_folder()) || !spooler.Files().empty(); });
  EXPECT_TRUE(gathering) << "no job was gathered";
  Stop(session.pid());
  // A job that holds every member line already has nothing left to gather: the stop came
  // after the run's last write, before the job went to the spooler.
  static const std::uintmax_t kAllLines = MemberLines(kStoppableRun, "\n").size();
  return HoldsFileIn(session.pid(), spooler.job_folder()) && !HasChildren(session.pid()) &&
         spooler.Files().empty() && HeldSizeIn(session.pid(), spooler.job_folder()) < kAllLines;
}

// Ends the stopped program's run; `exit` is what the program then ends with.
struct Interruption {
  const char* name;
  std::function<void(VtermSession&)> interrupt;
  ProgramExit exit;
};

// Interrupts the program stopped in the middle of a run, and checks how it ends: the spooler
// never hears of the run, and nothing of it is left.
void ExpectNoJobAfter(const Interruption& interruption, VtermSession& session,
                      const StandInSpooler& spooler) {
  interruption.interrupt(session);
  std::optional<ProgramExit> end;
  if (interruption.exit.exited && interruption.exit.code == 1) {
    ExpectStopScreen(session, "Device fault");
    end = PressKeysUntilExit(session);
  } else {
    end = session.WaitForExit(kLongPatience);
  }
  ASSERT_TRUE(end.has_value()) << "the program did not end";
  EXPECT_EQ(end->exited, interruption.exit.exited);
  EXPECT_EQ(end->code, interruption.exit.code);
  EXPECT_EQ(end->signal, interruption.exit.signal);
  EXPECT_TRUE(NoProcessLeft()) << "lp or the program still running";
  EXPECT_TRUE(spooler.Files().empty()) << "the spooler was handed a job";
  EXPECT_TRUE(fs::is_empty(spooler.job_folder())) << "the gathered run was left behind";
}

TEST(PrintingTest, ARunThatDoesNotEndHandsTheSpoolerNoJob) {
  AdoptOrphans();
  const auto signal_then_continue = [](int signal) {
    return [signal](VtermSession& session) {
      ::kill(session.pid(), signal);
      ::kill(session.pid(), SIGCONT);
    };
  };
  const Interruption interruptions[] = {
      {"SIGTERM", signal_then_continue(SIGTERM), {true, 128 + SIGTERM, 0}},
      {"SIGKILL", signal_then_continue(SIGKILL), {false, 0, SIGKILL}},
      // The terminal's hang-up sends SIGHUP, and SIGCONT with it, a moment later: the program
      // goes on only then, as it would otherwise finish the run first when the machine is busy.
      {"hang-up",
       [](VtermSession& session) {
         session.HangUp();
         EXPECT_TRUE(SpinUntil([&] { return !IsStopped(session.pid()); }))
             << "the hang-up did not wake the program";
       },
       {true, 128 + SIGHUP, 0}},
      // The disk that holds the gathered job is full: a fatal stop in the middle of the run.
      {"fatal stop",
       [](VtermSession& session) {
         LimitFileSize(session.pid(), 1);
         ::kill(session.pid(), SIGCONT);
       },
       {true, 1, 0}},
  };
  for (const char* setting : {"lp:", "lp-raw:office"}) {
    for (const Interruption& interruption : interruptions) {
      SCOPED_TRACE(std::string(setting) + ", " + interruption.name);
      for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const StandInSpooler spooler;
        Launch launch;
        launch.nice = kLowestPriority;
        VtermSession session(25, 80, StoppableRunMembers(), "xterm-256color", spooler.For(setting),
                             launch);
        if (StopInTheMiddleOfTheRun(session, spooler)) {
          ExpectNoJobAfter(interruption, session, spooler);
          break;
        }
        if (HasFailure()) return;
        ASSERT_LT(attempt, kAttempts) << "every run ended before it could be stopped";
      }
    }
  }
}

TEST(PrintingTest, TextJobsEndLinesWithLineFeedRawJobsKeepTheirBytes) {
  struct Case {
    const char* setting;
    std::string line_end;
  };
  const Case cases[] = {{"lp:", "\n"}, {"lp-raw:", "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const StandInSpooler spooler;
    VtermSession session(25, 80, LongRunMembers(), "xterm-256color", spooler.For(c.setting));
    StartCompleteList(session);
    AwaitReportMenu(session);
    if (HasFatalFailure()) return;
    const std::vector<std::string> jobs = spooler.Jobs();
    ASSERT_EQ(jobs.size(), 1u) << "one job for the run";
    const std::string& job = jobs.front();
    const std::size_t members = AfterHeader(job, c.line_end);
    EXPECT_TRUE(job.starts_with("Ardolin RollbookManager")) << job.substr(0, 80);
    EXPECT_EQ(job.substr(members), MemberLines(kLongRun, c.line_end)) << "the whole run";
    if (c.line_end == "\n") {
      EXPECT_EQ(job.find('\r'), std::string::npos);
    }
  }
}

// Reads a pseudo-terminal's master side until told to stop, as a printer takes its bytes.
class PrinterPortReader {
 public:
  explicit PrinterPortReader(const PseudoTerminal& port)
      : thread_([this, master = port.master()] { Read(master); }) {}
  ~PrinterPortReader() {
    stop_ = true;
    thread_.join();
  }
  PrinterPortReader(const PrinterPortReader&) = delete;
  PrinterPortReader& operator=(const PrinterPortReader&) = delete;

 private:
  void Read(int master) {
    char buffer[65536];
    while (!stop_) {
      pollfd watch{master, POLLIN, 0};
      if (::poll(&watch, 1, 20) > 0 && ::read(master, buffer, sizeof buffer) <= 0) {
        std::this_thread::sleep_for(milliseconds(5));  // no slave open yet
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(PrintingTest, WriteCallsPerMemberLine) {
  struct Case {
    const char* name;
    // How many of the run's write calls a member line may cost at most, and at least.
    double most;
    double least;
  };
  // A file takes blocks of 64 KiB, a pipe blocks of 4 KiB (whole or not at all); a printer port
  // keeps one write a line. The screen adds a few writes of its own.
  const Case cases[] = {{"file", 0.01, 0}, {"pipe", 0.05, 0}, {"printer port", 1.5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FifoReader> pipe;
    PseudoTerminal port;
    ASSERT_TRUE(port.ready() && port.MakeRaw());
    std::string setting = "printer.txt";
    if (std::string(c.name) == "pipe") setting = "printer.fifo";
    if (std::string(c.name) == "printer port") setting = port.slave_path();
    Launch launch;
    launch.prepare = [&](const fs::path& directory) {
      if (setting == "printer.fifo") pipe.emplace(directory / setting);
    };
    const PrinterPortReader port_reader(port);
    VtermSession session(25, 80, LongRunMembers(), "xterm-256color",
                         {{"ROLLBOOK_PRINTER", setting}}, launch);
    StartCompleteList(session, "");
    if (HasFatalFailure()) return;
    session.Settle();
    const long before = WriteCalls(session.pid());
    session.SendKeys("\r");
    if (pipe) {
      const std::size_t report = MemberLines(kLongRun).size();
      EXPECT_TRUE(pipe->ReadAtLeast(report, kLongPatience)) << pipe->bytes().size();
    }
    AwaitReportMenu(session);
    if (HasFatalFailure()) return;
    const double per_line = static_cast<double>(WriteCalls(session.pid()) - before) / kLongRun;
    EXPECT_LE(per_line, c.most);
    EXPECT_GE(per_line, c.least);
  }
}

// Waits until the file `name` is written, as `watch` (an inotify descriptor watching its folder
// for changes) tells; false when nothing was written within the patience.
bool FirstWriteInto(const std::string& name, int watch) {
  const auto deadline = std::chrono::steady_clock::now() + kLongPatience;
  alignas(inotify_event) char events[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t length = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// Sends SIGTERM in the middle of a complete list into `setting`, a file or a named pipe, and
// checks what it left. False when the run into the file ended before the test could stop it.
bool CheckRunCutShortBySigterm(const std::string& setting) {
  std::optional<FifoReader> pipe;
  Launch launch;
  launch.prepare = [&](const fs::path& directory) {
    if (setting == "printer.fifo") pipe.emplace(directory / setting);
  };
  launch.nice = kLowestPriority;
  // Watched from before the program starts, so that its first write is never missed.
  const UniqueFd modified(inotify_init1(IN_CLOEXEC));
  VtermSession session(25, 80, StoppableRunMembers(), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", setting}}, launch);
  inotify_add_watch(modified.get(), session.directory().c_str(), IN_MODIFY);
  const fs::path printer = session.directory() / setting;
  RunLast(session.pid());
  StartCompleteList(session);
  if (::testing::Test::HasFatalFailure()) return true;
  if (pipe) {
    // The pipe fills and the program waits for its reader: the signal comes then.
    EXPECT_TRUE(pipe->ReadAtLeast(8000));
    EXPECT_TRUE(SpinUntil([&] { return test_support::SleepsInPpoll(session.pid()); }))
        << "the program never waited for the pipe's reader";
    ::kill(session.pid(), SIGTERM);
    EXPECT_TRUE(pipe->ReadToEnd());
  } else {
    // Woken by the first write into the file, the test stops the program (which runs at the
    // lowest priority) before it can get much further.
    EXPECT_TRUE(FirstWriteInto(setting, modified.get())) << "nothing printed";
    Stop(session.pid());
    // Cut short only if what is left is more than the lines the program may hold gathered:
    // those still go out after the signal.
    const std::size_t whole_run =
        AfterHeader(FileText(printer)) + MemberLines(kStoppableRun).size();
    if (FileText(printer).size() + kMostGathered >= whole_run) return false;
    ::kill(session.pid(), SIGTERM);
    ::kill(session.pid(), SIGCONT);
  }
  ExpectExit(session.WaitForExit(kLongPatience), 128 + SIGTERM);
  const std::string printed = pipe ? pipe->bytes() : FileText(printer);
  const std::size_t members = AfterHeader(printed);
  const std::string all = MemberLines(kStoppableRun);
  EXPECT_LT(printed.size() - members, all.size()) << "the run was not cut short";
  EXPECT_EQ(printed.substr(members), all.substr(0, printed.size() - members));
  EXPECT_TRUE(printed.ends_with("\r\n")) << "a line was cut";
  return true;
}

TEST(PrintingTest, ATerminatingSignalEndsTheRunLeavingWholeLines) {
  for (const char* setting : {"printer.txt", "printer.fifo"}) {
    SCOPED_TRACE(setting);
    int attempt = 1;
    while (!CheckRunCutShortBySigterm(setting)) {
      ASSERT_LT(attempt++, kAttempts) << "every run ended before it could be stopped";
    }
  }
}

TEST(PrintingTest, AFileSizeLimitLeavesTheLongestPrefixThatFitsAndTheStop) {
  constexpr rlim_t kLimit = 10 * 1024;  // ulimit -f 10
  VtermSession session(25, 80, NumberedMembers(3000));
  LimitFileSize(session.pid(), kLimit);
  StartCompleteList(session);
  if (HasFatalFailure()) return;
  ExpectStopScreen(session, "Device fault");
  ExpectExit(PressKeysUntilExit(session), 1);
  const std::string printed = FileText(session.directory() / "PRINTER.TXT");
  ASSERT_EQ(printed.size(), kLimit);
  const std::size_t members = AfterHeader(printed);
  EXPECT_TRUE(printed.starts_with("Ardolin RollbookManager")) << printed.substr(0, 80);
  EXPECT_EQ(printed.substr(members), MemberLines(3000).substr(0, kLimit - members));
}

// Two reports into one file, each whole: its header and then all its member lines.
void ExpectWholeReportsOneAfterTheOther(const std::string& printed, int reports, int members) {
  std::string_view rest = printed;
  for (int report = 0; report < reports; ++report) {
    SCOPED_TRACE("report " + std::to_string(report + 1));
    ASSERT_TRUE(rest.starts_with("Ardolin RollbookManager")) << rest.substr(0, 80);
    rest.remove_prefix(AfterHeader(rest));
    const std::string lines = MemberLines(members);
    ASSERT_TRUE(rest.starts_with(lines)) << "the lines of the other run came in between";
    rest.remove_prefix(lines.size());
  }
  EXPECT_TRUE(rest.empty());
}

TEST(PrintingTest, ARunWaitsWhileAnotherHoldsThePrinterFile) {
  VtermSession session(25, 80, NumberedMembers(100), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "printer.txt"}});
  const fs::path printer = session.directory() / "printer.txt";
  WriteFileText(printer, "");
  const int other_run = ::open(printer.c_str(), O_WRONLY);
  ASSERT_GE(other_run, 0);
  ASSERT_EQ(::flock(other_run, LOCK_EX), 0);
  StartCompleteList(session);
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_FALSE(session.WaitForExit(milliseconds(0))) << "the program did not wait";
  EXPECT_EQ(FileText(printer), "") << "printed while the other run held the file";
  ::close(other_run);
  AwaitReportMenu(session);
  ExpectWholeReportsOneAfterTheOther(FileText(printer), 1, 100);
}

TEST(PrintingTest, TwoSessionsPrintingAtOnceIntoOneFileNeverMixTheirLines) {
  const TempFolder shared;
  const std::string printer = shared / "PRINTER.TXT";
  VtermSession first(25, 80, LongRunMembers(), "xterm-256color", {{"ROLLBOOK_PRINTER", printer}});
  VtermSession second(25, 80, LongRunMembers(), "xterm-256color", {{"ROLLBOOK_PRINTER", printer}});
  StartCompleteList(first, "");
  StartCompleteList(second, "");
  if (HasFatalFailure()) return;
  first.SendKeys("\r");
  second.SendKeys("\r");
  AwaitReportMenu(first);
  AwaitReportMenu(second);
  if (HasFatalFailure()) return;
  ExpectWholeReportsOneAfterTheOther(FileText(printer), 2, kLongRun);
}

TEST(PrintingTest, APrinterFileLinkIsFollowedOnlyWhenItIsTheUsersOrRoots) {
  struct Case {
    const char* name;
    std::optional<uid_t> owner;  // of the link; the program's own user when nullopt
    bool followed;
  };
  const Case cases[] = {{"own link", std::nullopt, true},
                        {"planted link", kUnprivilegedUser, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool owned = true;
    Launch launch;
    launch.prepare = [&](const fs::path& directory) {
      fs::create_symlink("chosen.txt", directory / "PRINTER.TXT");
      if (c.owner) {
        owned = ::lchown((directory / "PRINTER.TXT").c_str(), *c.owner, *c.owner) == 0;
      }
    };
    VtermSession session(25, 80, NumberedMembers(3), "xterm-256color", {}, launch);
    if (!owned) GTEST_SKIP() << "giving a link to another user needs root";
    StartCompleteList(session);
    if (HasFatalFailure()) return;
    const fs::path chosen = session.directory() / "chosen.txt";
    if (c.followed) {
      AwaitReportMenu(session);
      ExpectWholeReportsOneAfterTheOther(FileText(chosen), 1, 3);
      continue;
    }
    ExpectStopScreen(session, "Device unavailable");
    ExpectExit(PressKeysUntilExit(session), 1);
    EXPECT_FALSE(fs::exists(chosen)) << "the link was followed";
    // Once the terminal is restored, standard error says why (in a line wider than the
    // terminal).
    EXPECT_TRUE(
        ShowsAnywhere(session.Text(),
                      "rollbook: printer ./PRINTER.TXT: a link of another user (uid 65534), "
                      "not followed"))
        << Framed(session.Text());
  }
}

}  // namespace
}  // namespace rollbook
