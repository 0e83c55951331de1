#include "test_support/signal_sender.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace rollbook::test_support {

bool SleepsInPpoll(pid_t pid, pid_t tid) {
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid == 0 ? pid : tid) + "/syscall";
  std::ifstream file(path);
  long number = -1;
  file >> number;
  return number == SYS_ppoll;
}

SignalSender::SignalSender(pid_t target, int signal) {
  helper_ = fork();
  if (helper_ != 0) return;
  // Bounded: a target that never waits gets the signal after some twenty seconds anyway, and
  // the test that made it fails on what follows.
  for (int tries = 0; tries < 200000 && !SleepsInPpoll(target); ++tries) usleep(100);
  kill(target, signal);
  _exit(0);
}

SignalSender::~SignalSender() {
  if (helper_ > 0) waitpid(helper_, nullptr, 0);
}

}  // namespace rollbook::test_support
