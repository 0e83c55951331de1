#include "terminal/terminal_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

namespace rollbook {

namespace {

constexpr std::size_t kReadPiece = 16384;
// Room in the pipe curses writes into: many times what one paint of the screen sends, so that
// curses never waits for it (it is emptied after every paint).
constexpr int kCursesPipeRoom = 1 << 20;
// How long a program that is ending waits for a terminal that takes nothing.
constexpr std::chrono::milliseconds kEndingGrace{500};

// A description of the terminal of its own, opened again by its name: unlike the one the
// program shares with its shell, it can be made non-blocking without the shell noticing. Where
// it cannot be opened again, a copy of the shared one, blocking (a signal still cuts its write
// short).
UniqueFd OwnDescription(int terminal) {
  const std::string name = "/proc/self/fd/" + std::to_string(terminal);
  UniqueFd own(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (own.valid() && isatty(own.get())) return own;
  return UniqueFd(::fcntl(terminal, F_DUPFD_CLOEXEC, 3));
}

}  // namespace

TerminalWriter::TerminalWriter(int terminal, EventLoop& loop)
    : loop_(loop), terminal_(OwnDescription(terminal)) {
  // A pipe, not a file: a file size limit must not stop the painting.
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  curses_pipe_ = UniqueFd(ends[0]);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  // The default room is enough where the system allows no more.
  ::fcntl(ends[1], F_SETPIPE_SZ, kCursesPipeRoom);
  curses_output_ = ::fdopen(ends[1], "w");
  if (curses_output_ == nullptr) ::close(ends[1]);
}

TerminalWriter::~TerminalWriter() {
  if (curses_output_ != nullptr) std::fclose(curses_output_);
}

void TerminalWriter::Send(std::string_view bytes) {
  if (curses_output_ != nullptr) {
    std::fflush(curses_output_);
    std::array<char, kReadPiece> piece;
    while (true) {
      const ssize_t got = ::read(curses_pipe_.get(), piece.data(), piece.size());
      if (got <= 0) break;
      Write(std::string_view(piece.data(), static_cast<std::size_t>(got)));
      // A pipe gives all it holds, up to the piece: a shorter read emptied it.
      if (static_cast<std::size_t>(got) < piece.size()) break;
    }
  }
  Write(bytes);
}

bool TerminalWriter::foreground() const {
  const pid_t owner = ::tcgetpgrp(terminal_.valid() ? terminal_.get() : STDOUT_FILENO);
  return owner <= 0 || owner == ::getpgrp();
}

void TerminalWriter::Write(std::string_view bytes) {
  if (!bytes.empty() && !foreground()) {
    dropped_ = true;
    return;
  }
  while (!bytes.empty() && terminal_.valid()) {
    const ssize_t written = ::write(terminal_.get(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd room{terminal_.get(), POLLOUT, 0};
    if (!loop_.Termination()) {
      writing_ = true;
      loop_.Wait({&room, 1}, Deadline::FromNow(Deadline::kNever));
      writing_ = false;
      continue;
    }
    // The program is ending: the terminal has a moment to take the sequences that put it
    // back, and what it has not taken then is dropped.
    if (!ending_) ending_ = Deadline::FromNow(kEndingGrace);
    const auto left = ending_->Left(SteadyNow());
    if (left <= std::chrono::milliseconds::zero()) return;
    loop_.Wait({&room, 1}, *ending_, EventLoop::Wake::kDescriptors);
  }
}

}  // namespace rollbook
