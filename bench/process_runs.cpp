#include "process_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace rollbook::bench {

namespace {

// The longest a measured process may take: the longest, a label sheet of 10^6 members, takes
// seconds. One that takes longer hangs, and the benchmark says so rather than wait with it.
constexpr int kLongestRunSeconds = 300;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

std::string CommandLine(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Waits for `child` to end, at most kLongestRunSeconds; kills it and throws, naming the
// command, when it does not.
void AwaitEnd(pid_t child, const std::vector<std::string>& command) {
  // By its system call: Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
  const int watch = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (watch < 0) return;  // the wait that follows waits without a bound
  pollfd ended{watch, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&ended, 1, kLongestRunSeconds * 1000);
  } while (ready < 0 && errno == EINTR);
  ::close(watch);
  if (ready > 0) return;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  throw std::runtime_error("waited " + std::to_string(kLongestRunSeconds) +
                           " s for this to end, and killed it: " + CommandLine(command));
}

}  // namespace

Figures RunProcess(const std::vector<std::string>& command, const std::filesystem::path& folder,
                   const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + command.front());
  AwaitEnd(child, command);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + CommandLine(command));
  }
  return {Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
          std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace rollbook::bench
