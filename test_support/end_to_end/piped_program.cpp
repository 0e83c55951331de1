/*
 * Runs the program as a child on two pipes and collects its output. No thread reads in the
 * background: bytes reach output_ only through Read, which both waits call in slices of 20 ms, so
 * output() is as recent as the last wait. exit_ is set once, when the child is reaped, and from
 * then on keeps Signal and the destructor from signalling a process number that may have been
 * reused.
 */
#include "test_support/end_to_end/piped_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace rollbook::test_support {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

}  // namespace

PipedProgram::PipedProgram(const std::string& user_file, std::optional<std::string> printer) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // fork.
  std::ofstream(directory_ / "USERS.DAT", std::ios::binary) << user_file;
  int to_child[2];
  int from_child[2];
  // The copies made by dup2 lose the close-on-exec flag while the originals keep it. Otherwise the
  // program would hold the write end of its own input and never see end of file there.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    dup2(to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    dup2(from_child[1], STDERR_FILENO);
    // _exit skips the exit handlers and stream buffers copied from the test process.
    if (chdir(directory_.c_str()) != 0) _exit(126);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (printer) {
      setenv("ROLLBOOK_PRINTER", printer->c_str(), 1);
    } else {
      unsetenv("ROLLBOOK_PRINTER");
    }
    execl(ROLLBOOK_PROGRAM, ROLLBOOK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held the child's output end, reading could never reach end of file.
  close(to_child[0]);
  close(from_child[1]);
  input_ = to_child[1];
  output_fd_ = from_child[0];
}

PipedProgram::~PipedProgram() {
  if (!exit_ && child_ > 0) {
    kill(child_, SIGKILL);
    WaitForExit(milliseconds(2000));
  }
  CloseInput();
  close(output_fd_);
}

void PipedProgram::Signal(int signal) {
  if (child_ > 0 && !exit_) kill(child_, signal);
}

bool PipedProgram::Read(milliseconds timeout) {
  pollfd fd{output_fd_, POLLIN, 0};
  // Polling first keeps the read from blocking; false covers a timeout, an error and end of output
  // alike.
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char bytes[4096];
  const ssize_t count = read(output_fd_, bytes, sizeof bytes);
  if (count <= 0) return false;
  output_.append(bytes, static_cast<std::size_t>(count));
  return true;
}

bool PipedProgram::WaitForLine(std::string_view line, milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  const std::string wanted = std::string(line) + '\n';
  // The newline put in front lets the first line match like the others, and keeps "ready" from
  // matching inside "already".
  while (("\n" + output_).find("\n" + wanted) == std::string::npos) {
    if (SteadyClock::now() >= deadline) return false;
    Read(milliseconds(20));
  }
  return true;
}

void PipedProgram::Send(std::string_view bytes) {
  if (input_ < 0) return;
  [[maybe_unused]] const ssize_t written = write(input_, bytes.data(), bytes.size());
}

void PipedProgram::CloseInput() {
  if (input_ >= 0) close(input_);
  // The -1 makes a second close, as in the destructor, and a later Send do nothing.
  input_ = -1;
}

std::optional<ProgramExit> PipedProgram::WaitForExit(milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (!exit_) {
    // Draining on each turn keeps a child that prints a lot from blocking on a full pipe and so
    // never ending.
    Read(milliseconds(20));
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      exit_ = WIFEXITED(status) ? ProgramExit{true, WEXITSTATUS(status), 0}
                                : ProgramExit{false, 0, WTERMSIG(status)};
    } else if (SteadyClock::now() >= deadline) {
      return std::nullopt;
    }
  }
  // Bytes written just before the end may still be in the pipe after the child is reaped.
  while (Read(milliseconds(20))) {
  }
  return exit_;
}

}  // namespace rollbook::test_support
