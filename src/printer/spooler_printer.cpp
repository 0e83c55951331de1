#include "printer/spooler_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "base/failure.h"
#include "printer/write_all.h"

extern char** environ;

namespace rollbook {

namespace {

constexpr std::size_t kMaxQueueName = 127;

bool IsQueueCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// The spawn settings of `lp`: the job's bytes on its standard input, its messages ("request
// id is ...") thrown away so that they never reach the screen, and the signals as a fresh
// program has them.
class SpawnSetup {
 public:
  explicit SpawnSetup(int job_output) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, job_output, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

bool IsQueueName(std::string_view name) {
  if (name.empty() || name.size() > kMaxQueueName) return false;
  for (const char c : name) {
    if (!IsQueueCharacter(c)) return false;
  }
  return true;
}

SpoolerPrinter::~SpoolerPrinter() { FinishJob(); }

void SpoolerPrinter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (job_process_ < 0) StartJob();
  const WriteResult result =
      WriteAll(job_input_.get(), bytes, options_.no_progress_timeout, options_.termination);
  if (result.ok()) return;
  FinishJob();
  if (result.status == WriteResult::Status::kTerminated) {
    throw ProgramEnd(EndReason::kSignal, result.signal);
  }
  // EPIPE: `lp` ended before it read the job, which it does when it refuses the queue.
  if (result.status == WriteResult::Status::kTimedOut) throw Failure("Device timeout");
  if (result.error == EPIPE) throw Failure("Device unavailable");
  throw Failure("Device I/O error");
}

void SpoolerPrinter::EndRun() {
  if (job_process_ < 0) return;
  if (!FinishJob()) throw Failure("Device unavailable");
}

void SpoolerPrinter::StartJob() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw Failure("Device I/O error");
  UniqueFd job_output(ends[0]);
  UniqueFd job_input(ends[1]);
  // Only our end waits with a timeout; `lp` reads its input as any program does.
  if (::fcntl(job_input.get(), F_SETFL, O_NONBLOCK) != 0) throw Failure("Device I/O error");

  std::vector<std::string> arguments{"lp"};
  if (queue_) {
    arguments.push_back("-d");
    arguments.push_back(*queue_);
  }
  arguments.push_back("-o");
  arguments.push_back("raw");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const SpawnSetup setup(job_output.get());
  pid_t process = -1;
  if (::posix_spawnp(&process, "lp", setup.actions(), setup.attributes(), argv.data(), environ) !=
      0) {
    throw Failure("Device unavailable");
  }
  job_input_ = std::move(job_input);
  job_process_ = process;
}

bool SpoolerPrinter::FinishJob() {
  if (job_process_ < 0) return true;
  job_input_.Reset();
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(job_process_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  job_process_ = -1;
  // A missing `lp` ends with 127 when the spawn could not tell it; a refused queue with 1.
  return waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace rollbook
