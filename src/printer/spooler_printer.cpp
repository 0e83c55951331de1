#include "printer/spooler_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// This C library's header leaves out the C linkage of pidfd_open.
extern "C" {
#include <sys/pidfd.h>
}

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/cp437.h"
#include "base/deadline.h"
#include "base/failure.h"
#include "printer/write_all.h"

extern char** environ;

namespace rollbook {

namespace {

constexpr std::size_t kMaxQueueName = 127;
constexpr std::string_view kDefaultPath = "/usr/bin:/bin";
constexpr std::string_view kTitlePrefix = "Rollbook: ";
constexpr const char* kTextFormat = "document-format=text/plain;charset=utf-8";
constexpr const char* kPdfFormat = "document-format=application/pdf";
// How much of what `lp` says is kept for the message.
constexpr std::size_t kMessageLines = 4;
constexpr std::size_t kMessageWidth = 200;
constexpr std::size_t kMessageReadLimit = 4096;
// How long `lp` has to end when asked to.
constexpr std::chrono::milliseconds kLpEndGrace{1000};

bool IsQueueCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The spawn settings of `lp`: the job's file as its standard input, its standard output
// ("request id is ...") thrown away so that it never reaches the screen, its standard error
// kept in `messages` for a failure to tell, and the signals as a fresh program has them.
class SpawnSetup {
 public:
  SpawnSetup(int job, int messages) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, job, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, messages, STDERR_FILENO);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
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

// A file in the temporary folder that no name leads to: it goes when it is closed, and no
// other program finds it meanwhile.
UniqueFd UnlinkedFile() {
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error) folder = "/tmp";
  UniqueFd file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.valid()) return file;
  // A file system without unnamed files: a named one, its name removed at once.
  std::string name = folder + "/rollbook-job-XXXXXX";
  UniqueFd named(::mkostemp(name.data(), O_CLOEXEC));
  if (named.valid()) ::unlink(name.c_str());
  return named;
}

// The first bytes `lp` wrote into the file of its messages.
std::string WhatLpSaid(int messages) {
  std::string said(kMessageReadLimit, '\0');
  const ssize_t length = ::pread(messages, said.data(), said.size(), 0);
  said.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return said;
}

// The `lp` option that tells the spooler what the job holds.
const char* FormatOption(SpoolerFormat format) {
  switch (format) {
    case SpoolerFormat::kText:
      return kTextFormat;
    case SpoolerFormat::kRaw:
      return "raw";
    case SpoolerFormat::kPdf:
      return kPdfFormat;
  }
  return kTextFormat;
}

// What a program that ended with `status` and said nothing tells of its end.
std::string EndOf(int status) {
  if (WIFEXITED(status)) return "lp ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "lp was ended by signal " + std::to_string(WTERMSIG(status));
  return "lp ended";
}

}  // namespace

pid_t SpoolerPrinter::AwaitLp(pid_t process, int& status) const {
  const UniqueFd lp(::pidfd_open(process, 0));
  const Deadline never = Deadline::FromNow(Deadline::kNever);
  if (loop_ == nullptr) {
    pollfd watch{lp.get(), POLLIN, 0};
    if (lp.valid()) EventLoop::WaitWithoutLoop({&watch, 1}, never);
    while (::waitpid(process, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return process;
  }
  if (const auto ended = loop_->WaitForChild(process, lp.get(), never)) {
    status = *ended;
    return process;
  }
  const int signal = loop_->Termination().value_or(SIGTERM);
  // Asked first, so that `lp` can take back what it began; made to go if it does not.
  ::kill(process, SIGTERM);
  if (!loop_->WaitForChild(process, lp.get(), Deadline::FromNow(kLpEndGrace),
                           EventLoop::Wake::kDescriptors)) {
    EventLoop::KillChild(process);
  }
  throw ProgramEnd(EndReason::kSignal, signal);
}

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

std::string LineFeedEnds::Convert(std::string_view bytes) {
  std::string converted;
  converted.reserve(bytes.size() + 1);
  for (const char byte : bytes) {
    if (holding_return_ && byte != '\n') converted += '\r';
    holding_return_ = byte == '\r';
    if (!holding_return_) converted += byte;
  }
  return converted;
}

std::string LineFeedEnds::Finish() {
  if (!holding_return_) return "";
  holding_return_ = false;
  return "\r";
}

SpoolerPrinter::SpoolerPrinter(std::optional<std::string> queue, SpoolerFormat format,
                               const PrinterOptions& options)
    : queue_(std::move(queue)), format_(format), lp_(FindLp(options)), loop_(options.loop) {}

std::string SpoolerPrinter::FindLp(const PrinterOptions& options) {
  if (auto lp = FindProgram("lp", options.program_path)) return *std::move(lp);
  const std::string_view path =
      options.program_path.empty() ? kDefaultPath : std::string_view(options.program_path);
  throw Failure("Device unavailable", "no lp command in " + std::string(path) +
                                          " (the Debian package cups-client has it)\n");
}

void SpoolerPrinter::BeginRun(std::string_view name) {
  title_ = kTitlePrefix;
  title_ += name;
}

void SpoolerPrinter::Write(std::string_view bytes) {
  if (format_ == SpoolerFormat::kText) {
    WriteJob(PrinterTextAsUtf8(line_ends_.Convert(bytes)));
  } else {
    WriteJob(bytes);
  }
}

void SpoolerPrinter::WriteJob(std::string_view bytes) {
  // Bytes that come to nothing start no job: `lp` refuses an empty one.
  if (bytes.empty()) return;
  if (!job_.valid()) job_ = UnlinkedFile();
  if (!job_.valid()) throw Failure("Device I/O error", SystemError{errno});
  const WriteResult result = WriteAllToFile(job_.get(), bytes);
  // The temporary folder's reason, such as a full disk, goes with the stop message.
  if (!result.ok()) {
    throw Failure(std::string(FileWriteFailure(result.error)), SystemError{result.error});
  }
}

void SpoolerPrinter::EndRun() {
  WriteJob(line_ends_.Finish());
  if (!job_.valid()) return;
  JobEnd end = SubmitJob();
  if (!end.taken) throw Failure("Device unavailable", std::move(end.said));
}

SpoolerPrinter::JobEnd SpoolerPrinter::SubmitJob() {
  const UniqueFd job = std::move(job_);
  if (::lseek(job.get(), 0, SEEK_SET) != 0) throw Failure("Device I/O error");
  // A file, not a pipe: `lp` may say as much as it likes without waiting for a reader.
  const UniqueFd messages(::memfd_create("lp messages", MFD_CLOEXEC));
  if (!messages.valid()) throw Failure("Device I/O error");

  std::vector<std::string> arguments{"lp"};
  if (queue_) {
    arguments.push_back("-d");
    arguments.push_back(*queue_);
  }
  arguments.push_back("-t");
  arguments.push_back(title_);
  arguments.push_back("-o");
  arguments.push_back(FormatOption(format_));
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const SpawnSetup setup(job.get(), messages.get());
  pid_t process = -1;
  if (::posix_spawn(&process, lp_.c_str(), setup.actions(), setup.attributes(), argv.data(),
                    environ) != 0) {
    throw Failure("Device unavailable");
  }
  // The whole job is `lp`'s now; a signal that ends the program meanwhile ends `lp` too, and
  // with it the run: the spooler is handed no job, as for any run cut short.
  int status = 0;
  const pid_t waited = AwaitLp(process, status);
  JobEnd end;
  end.taken = waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!end.taken) {
    end.said = ShortMessage(WhatLpSaid(messages.get()));
    if (end.said.empty() && waited >= 0) end.said = EndOf(status) + "\n";
  }
  return end;
}

}  // namespace rollbook
