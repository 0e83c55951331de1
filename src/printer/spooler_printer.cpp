#include "printer/spooler_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "base/cp437.h"
#include "base/failure.h"
#include "printer/write_all.h"

extern char** environ;

namespace rollbook {

namespace {

constexpr std::size_t kMaxQueueName = 127;
constexpr std::string_view kDefaultPath = "/usr/bin:/bin";
constexpr std::string_view kTitlePrefix = "Rollbook: ";
constexpr const char* kTextFormat = "document-format=text/plain;charset=utf-8";
// How much of what `lp` says is kept for the message.
constexpr std::size_t kMessageLines = 4;
constexpr std::size_t kMessageWidth = 200;
constexpr std::size_t kMessageReadLimit = 4096;

bool IsQueueCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The spawn settings of `lp`: the job's bytes on its standard input, its standard output
// ("request id is ...") thrown away so that it never reaches the screen, its standard error
// kept in `messages` for a failure to tell, and the signals as a fresh program has them.
class SpawnSetup {
 public:
  SpawnSetup(int job_output, int messages) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, job_output, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, messages, STDERR_FILENO);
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

// What a program that ended with `status` and said nothing tells of its end.
std::string EndOf(int status) {
  if (WIFEXITED(status)) return "lp ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "lp was ended by signal " + std::to_string(WTERMSIG(status));
  return "lp ended";
}

}  // namespace

bool IsQueueName(std::string_view name) {
  if (name.empty() || name.size() > kMaxQueueName) return false;
  for (const char c : name) {
    if (!IsQueueCharacter(c)) return false;
  }
  return true;
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view path) {
  if (path.empty()) path = kDefaultPath;
  while (true) {
    const std::size_t colon = path.find(':');
    const std::string_view folder = path.substr(0, colon);
    if (folder.starts_with('/')) {
      std::string candidate(folder);
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

std::string ShortMessage(std::string_view said) {
  std::string message;
  std::size_t lines = 0;
  while (!said.empty() && lines < kMessageLines) {
    const std::size_t end = said.find('\n');
    std::string_view line = said.substr(0, end);
    said.remove_prefix(end == std::string_view::npos ? said.size() : end + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (const char c : line.substr(0, kMessageWidth)) {
      const auto byte = static_cast<unsigned char>(c);
      message += byte < 32 || byte == 127 ? '?' : c;
    }
    message += '\n';
    ++lines;
  }
  return message;
}

SpoolerPrinter::~SpoolerPrinter() { FinishJob(); }

void SpoolerPrinter::BeginRun(std::string_view name) {
  title_ = kTitlePrefix;
  title_ += name;
}

void SpoolerPrinter::Write(std::string_view bytes) {
  if (format_ == SpoolerFormat::kRaw) {
    WriteJob(bytes);
  } else {
    WriteJob(PrinterTextAsUtf8(bytes));
  }
}

void SpoolerPrinter::WriteJob(std::string_view bytes) {
  // Bytes that come to nothing start no job: `lp` refuses an empty one.
  if (bytes.empty()) return;
  if (job_process_ < 0) StartJob();
  const WriteResult result =
      WriteAll(job_input_.get(), bytes, options_.no_progress_timeout, options_.termination);
  if (result.ok()) return;
  const JobEnd end = FinishJob();
  if (result.status == WriteResult::Status::kTerminated) {
    throw ProgramEnd(EndReason::kSignal, result.signal);
  }
  // EPIPE: `lp` ended before it read the job, which it does when it refuses the queue.
  if (result.status == WriteResult::Status::kTimedOut) throw Failure("Device timeout", end.said);
  if (result.error == EPIPE) throw Failure("Device unavailable", end.said);
  throw Failure("Device I/O error", end.said);
}

void SpoolerPrinter::EndRun() {
  if (job_process_ < 0) return;
  JobEnd end = FinishJob();
  if (!end.taken) throw Failure("Device unavailable", std::move(end.said));
}

void SpoolerPrinter::StartJob() {
  const std::optional<std::string> lp = FindProgram("lp", options_.program_path);
  if (!lp) {
    const std::string_view path =
        options_.program_path.empty() ? kDefaultPath : std::string_view(options_.program_path);
    throw Failure("Device unavailable", "no lp command in " + std::string(path) +
                                            " (the Debian package cups-client has it)\n");
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw Failure("Device I/O error");
  UniqueFd job_output(ends[0]);
  UniqueFd job_input(ends[1]);
  // Only our end waits with a timeout; `lp` reads its input as any program does.
  if (::fcntl(job_input.get(), F_SETFL, O_NONBLOCK) != 0) throw Failure("Device I/O error");
  // A file, not a pipe: `lp` may say as much as it likes without waiting for a reader.
  UniqueFd messages(::memfd_create("lp messages", MFD_CLOEXEC));
  if (!messages.valid()) throw Failure("Device I/O error");

  std::vector<std::string> arguments{"lp"};
  if (queue_) {
    arguments.push_back("-d");
    arguments.push_back(*queue_);
  }
  arguments.push_back("-t");
  arguments.push_back(title_);
  arguments.push_back("-o");
  arguments.push_back(format_ == SpoolerFormat::kRaw ? "raw" : kTextFormat);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const SpawnSetup setup(job_output.get(), messages.get());
  pid_t process = -1;
  if (::posix_spawn(&process, lp->c_str(), setup.actions(), setup.attributes(), argv.data(),
                    environ) != 0) {
    throw Failure("Device unavailable");
  }
  job_input_ = std::move(job_input);
  job_messages_ = std::move(messages);
  job_process_ = process;
}

SpoolerPrinter::JobEnd SpoolerPrinter::FinishJob() {
  if (job_process_ < 0) return {};
  job_input_.Reset();
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(job_process_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  job_process_ = -1;
  JobEnd end;
  end.taken = waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!end.taken) {
    end.said = ShortMessage(Messages());
    if (end.said.empty() && waited >= 0) end.said = EndOf(status) + "\n";
  }
  job_messages_.Reset();
  return end;
}

std::string SpoolerPrinter::Messages() const {
  std::string said(kMessageReadLimit, '\0');
  const ssize_t length = ::pread(job_messages_.get(), said.data(), said.size(), 0);
  said.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return said;
}

}  // namespace rollbook
