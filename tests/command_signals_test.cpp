// Signals during a command's run: SIGINT, SIGTERM and SIGHUP end it at any moment, inside the
// workbook's close and cairo's page output too, with 128 + N, the target as it was and nothing
// left beside it; a SIGINT the parent left ignored stays ignored.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support/end_to_end/reliability_support.h"
#include "test_support/printer_files.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using test_support::FileText;
using test_support::NumberedMembers;
using test_support::TempFolder;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Far longer than any run here takes: a bound for failures only.
constexpr milliseconds kPatience{60'000};
constexpr std::string_view kOldTarget = "the target as it was before the run\n";

// A command and the file it writes; none for a table on standard output.
struct Form {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> target;
};

// The built program running a command in `folder`, standard output into a pipe that the test
// reads (or leaves unread, so that the program waits on it).
class CommandRun {
 public:
  CommandRun(const fs::path& folder, const std::vector<std::string>& arguments,
             const std::vector<int>& ignored = {}) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(ends[1], STDOUT_FILENO);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      for (const int signal : ignored) ::signal(signal, SIG_IGN);
      ::unsetenv("ROLLBOOK_PRINTER");
      std::vector<char*> argv{const_cast<char*>(ROLLBOOK_PROGRAM)};
      for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      ::execv(ROLLBOOK_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(ends[1]);
    output_ = ends[0];
    started_ = SteadyClock::now();
  }
  ~CommandRun() {
    if (child_ > 0 && !status_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  // Reads standard output until `count` bytes have come in all, or it ended.
  void ReadAtLeast(std::size_t count) {
    char block[65536];
    while (output_ >= 0 && read_.size() < count) {
      const ssize_t got = ::read(output_, block, sizeof block);
      if (got <= 0) {
        ::close(output_);
        output_ = -1;
        return;
      }
      read_.append(block, static_cast<std::size_t>(got));
    }
  }
  void ReadToEnd() { ReadAtLeast(std::string::npos); }
  const std::string& read() const { return read_; }

  bool Running() {
    if (status_) return false;
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) != child_) return true;
    status_ = status;
    return false;
  }
  // The processor time the program has used so far.
  milliseconds CpuTime() const {
    std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // After the command's name in parentheses: the state is field 3, user and system time
    // fields 14 and 15, in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
      if (number >= 14) ticks += std::stol(field);
    }
    return milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
  }
  void Signal(int signal) { ::kill(child_, signal); }
  // The exit status (128 + N for a death by signal N), and the processor time of the whole
  // run; nullopt when it did not end within kPatience.
  struct End {
    int status = -1;
    milliseconds cpu{0};
  };
  std::optional<End> Wait() {
    const auto deadline = SteadyClock::now() + kPatience;
    int status = 0;
    rusage usage{};
    while (!status_) {
      ReadToEnd();
      const pid_t waited = ::wait4(child_, &status, WNOHANG, &usage);
      if (waited == child_) {
        status_ = status;
        break;
      }
      if (SteadyClock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(2));
    }
    const auto time = [](const timeval& at) {
      return milliseconds(at.tv_sec * 1000 + at.tv_usec / 1000);
    };
    return End{WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_),
               time(usage.ru_utime) + time(usage.ru_stime)};
  }
  SteadyClock::duration Elapsed() const { return SteadyClock::now() - started_; }

 private:
  pid_t child_ = -1;
  int output_ = -1;
  std::optional<int> status_;
  std::string read_;
  SteadyClock::time_point started_;
};

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string SignalName(int signal) { return sigabbrev_np(signal); }

ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Watches `target` until the run has been going for `until`: the moment it took the output
// (another file in its place), or nullopt when it had not by then, or the run ended first.
std::optional<SteadyClock::duration> WatchTarget(CommandRun& run, const fs::path& target,
                                                 ino_t before, SteadyClock::duration until) {
  while (run.Elapsed() < until && run.Running()) {
    if (InodeOf(target) != before) return run.Elapsed();
    std::this_thread::sleep_for(milliseconds(1));
  }
  if (InodeOf(target) != before) return run.Elapsed();
  return std::nullopt;
}

class CommandSignalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    std::ofstream(*folder_ / "USERS.DAT", std::ios::binary) << NumberedMembers(kMembers);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static constexpr int kMembers = 40'000;
  static TempFolder* folder_;
};
TempFolder* CommandSignalsTest::folder_ = nullptr;

// A workbook and a PDF are signalled at a share of the time a whole run took until its target
// took the output; the CSV when the test has read that share of its bytes, the program waiting on
// the pipe. Whatever the moment, the run ends with the signal's status, within a second of
// processor time, and the target is as it was with nothing beside it.
TEST_F(CommandSignalsTest, ASignalEndsTheRunAtAnyMomentAndLeavesTheTargetAsItWas) {
  const Form forms[] = {
      {"workbook", {"export", "--xlsx", "out.xlsx"}, "out.xlsx"},
      {"PDF",
       {"labels", "--from", "0", "--to", "255", "--sheet", "5160", "--pdf", "out.pdf"},
       "out.pdf"},
      {"CSV", {"export", "--csv"}, std::nullopt},
  };
  const fs::path& folder = folder_->path();
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    if (form.target) std::ofstream(folder / *form.target) << kOldTarget;
    const std::set<std::string> before = Names(folder);
    const auto restore = [&] {
      if (form.target) std::ofstream(folder / *form.target) << kOldTarget;
    };
    // Whole runs: how long the fastest takes until the target takes the output, and how much
    // it writes on standard output.
    std::size_t whole_output = 0;
    SteadyClock::duration whole_time = SteadyClock::duration::max();
    for (int whole = 0; whole < 3; ++whole) {
      const ino_t old_target = form.target ? InodeOf(folder / *form.target) : 0;
      CommandRun run(folder, form.arguments);
      std::optional<SteadyClock::duration> took;
      if (form.target) took = WatchTarget(run, folder / *form.target, old_target, kPatience);
      const auto end = run.Wait();
      ASSERT_TRUE(end.has_value());
      ASSERT_EQ(end->status, 0);
      if (!form.target) took = run.Elapsed();
      ASSERT_TRUE(took.has_value()) << "the target never took the output";
      whole_time = std::min(whole_time, *took);
      whole_output = run.read().size();
      if (form.target) {
        ASSERT_TRUE(FileText(folder / *form.target) != kOldTarget) << "no target written";
        restore();
      }
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const int percent : {30, 60, 85, 95}) {
        SCOPED_TRACE(SignalName(signal) + " at " + std::to_string(percent) + "%");
        // A run that was done before its moment came (faster than the fastest whole one) is
        // run again: the signal must find the target as it was.
        bool signalled = false;
        for (int attempt = 0; attempt < 8 && !signalled; ++attempt) {
          const ino_t old_target = form.target ? InodeOf(folder / *form.target) : 0;
          CommandRun run(folder, form.arguments);
          if (form.target) {
            const auto taken =
                WatchTarget(run, folder / *form.target, old_target, whole_time * percent / 100);
            if (taken) {
              // Faster than the whole runs were: the moments are taken from this run.
              whole_time = std::min(whole_time, *taken);
              run.Wait();
              restore();
              continue;
            }
          } else {
            run.ReadAtLeast(whole_output * static_cast<std::size_t>(percent) / 100);
          }
          if (!run.Running()) {
            restore();
            continue;
          }
          const milliseconds cpu_before = run.CpuTime();
          run.Signal(signal);
          const auto end = run.Wait();
          ASSERT_TRUE(end.has_value()) << "still running";
          // The target had taken the output before the signal came: the run was done.
          if (form.target && FileText(folder / *form.target) != kOldTarget) {
            restore();
            continue;
          }
          signalled = true;
          EXPECT_EQ(end->status, 128 + signal);
          EXPECT_LE(end->cpu - cpu_before, milliseconds(1000));
          EXPECT_EQ(Names(folder), before);
        }
        EXPECT_TRUE(signalled) << "every run ended before " << percent << "% of the whole";
      }
    }
  }
}

// A shell's background job finds SIGINT ignored: it stays so, and the run goes on to its end.
TEST_F(CommandSignalsTest, AnInterruptTheParentIgnoredLeavesTheRunGoingOn) {
  const std::vector<std::string> arguments{"export", "--csv"};
  std::string whole;
  {
    CommandRun run(folder_->path(), arguments);
    ASSERT_TRUE(run.Wait().has_value());
    whole = run.read();
  }
  CommandRun run(folder_->path(), arguments, {SIGINT});
  run.ReadAtLeast(whole.size() / 2);
  ASSERT_TRUE(run.Running());
  run.Signal(SIGINT);
  const auto end = run.Wait();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 0);
  EXPECT_EQ(run.read(), whole);
}

}  // namespace
}  // namespace rollbook
