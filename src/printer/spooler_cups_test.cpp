// Raw jobs through a real print scheduler: a private cupsd on a socket of its own, with a queue
// whose backend appends every job to a file. Skipped where CUPS is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "printer/printer_destination.h"
#include "test_support/printer_files.h"

extern char** environ;

namespace rollbook {
namespace {

using test_support::FileText;
using test_support::TempFolder;
using test_support::WriteFileText;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kCupsLibrary = "/usr/lib/cups";
constexpr auto kSchedulerPatience = std::chrono::seconds(30);

pid_t Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t process = -1;
  if (posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ) != 0) process = -1;
  posix_spawn_file_actions_destroy(&actions);
  return process;
}

int WaitFor(pid_t process) {
  int status = 0;
  while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kSchedulerPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

class CupsSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0) {
      GTEST_SKIP() << "CUPS (cupsd, lpadmin) is not installed";
    }
    if (!std::filesystem::exists(std::string(kCupsLibrary) + "/filter/gziptoany")) {
      GTEST_SKIP() << "the CUPS filters are not installed";
    }
    if (::geteuid() != 0) GTEST_SKIP() << "a private cupsd with its own backend needs root";

    const auto root = dir_.path();
    for (const char* folder : {"spool", "cache", "state", "tmp", "log", "bin/backend"}) {
      std::filesystem::create_directories(root / folder);
    }
    std::filesystem::create_directory_symlink(std::string(kCupsLibrary) + "/filter",
                                              root / "bin/filter");
    std::filesystem::create_directory_symlink(std::string(kCupsLibrary) + "/daemon",
                                              root / "bin/daemon");
    // The backend runs as an unprivileged user: the printout goes to a folder anyone may write.
    std::filesystem::create_directory(root / "paper");
    ::chmod((root / "paper").c_str(), 01777);
    WriteConfiguration();
    const std::string socket = dir_ / "cups.sock";
    if (const char* server = std::getenv("CUPS_SERVER")) saved_server_ = server;
    ::setenv("CUPS_SERVER", socket.c_str(), 1);

    scheduler_ = Spawn({kCupsd, "-f", "-c", dir_ / "cupsd.conf", "-s", dir_ / "cups-files.conf"});
    ASSERT_GT(scheduler_, 0);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }));
    const pid_t admin =
        Spawn({kLpadmin, "-p", "rawq", "-E", "-v", "capture:" + paper(), "-m", "raw"});
    ASSERT_GT(admin, 0);
    ASSERT_EQ(WaitFor(admin), 0);
  }

  void TearDown() override {
    if (scheduler_ > 0) {
      ::kill(scheduler_, SIGTERM);
      WaitFor(scheduler_);
    }
    if (saved_server_) {
      ::setenv("CUPS_SERVER", saved_server_->c_str(), 1);
    } else {
      ::unsetenv("CUPS_SERVER");
    }
  }

  std::string paper() const { return dir_ / "paper/printout"; }

 private:
  void WriteConfiguration() {
    const std::string root = dir_.path();
    WriteFileText(dir_ / "cupsd.conf",
                  "Listen " + root +
                      "/cups.sock\n"
                      "LogLevel warn\nWebInterface No\nBrowsing No\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                      "  </Limit>\n</Policy>\n");
    WriteFileText(dir_ / "cups-files.conf",
                  "ServerRoot " + root + "\nServerBin " + root + "/bin\nRequestRoot " + root +
                      "/spool\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nTempDir " +
                      root + "/tmp\nErrorLog " + root + "/log/error_log\nAccessLog " + root +
                      "/log/access_log\nPageLog " + root + "/log/page_log\nSystemGroup root\n");
    const std::string backend = dir_ / "bin/backend/capture";
    WriteFileText(
        backend,
        "#!/bin/sh\n"
        "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
        "out=${DEVICE_URI#capture:}\n"
        "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
    ::chmod(backend.c_str(), 0755);
  }

  TempFolder dir_;
  pid_t scheduler_ = -1;
  std::optional<std::string> saved_server_;
};

TEST_F(CupsSpoolerTest, EachRunIsPrintedAsSentWhenItEnds) {
  const std::string first("Member list\r\n\0\x1a\xdb\r\n", 17);
  const std::string second = "Label run\r\n";
  auto device = PrinterDestination("lp:rawq")->Open();
  device->Write(first);
  device->EndRun();
  ASSERT_TRUE(WaitUntil([&] { return FileText(paper()).size() >= first.size(); }));
  device->Write(second);
  device->EndRun();
  ASSERT_TRUE(WaitUntil([&] { return FileText(paper()).size() >= first.size() + second.size(); }));
  EXPECT_EQ(test_support::FileText(paper()), first + second);
}

}  // namespace
}  // namespace rollbook
