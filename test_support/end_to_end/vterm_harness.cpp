/*
 * Runs a program as the child of a test, on a pseudo-terminal whose other end is read by a
 * libvterm screen. The constructor lays out the working directory, sets up the emulator and forks;
 * the child readies its surroundings and execs. No thread reads in the background: output moves
 * only when a wait calls Pump, which feeds the same bytes to the raw record and to the emulator.
 * Row, Text, Cursor and the bell count therefore show the state as of the last wait. WaitForExit
 * also reaps the child and keeps its end in exit_, which later calls rely on.
 */
#include "test_support/end_to_end/vterm_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/utf8.h"

namespace rollbook::test_support {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// The locale the program runs in: C.UTF-8 exists on every Debian system.
constexpr const char* kLocale = "C.UTF-8";

// Replies of the emulator (cursor reports, device attributes) go back to the program.
void WriteToProgram(const char* bytes, size_t length, void* user) {
  // `user` must be the PseudoTerminal, both as registered with the emulator and as passed by
  // SendKeys. A write may take only part of the bytes, so the loop goes on from where it stopped;
  // an error drops the rest.
  const int master = static_cast<const PseudoTerminal*>(user)->master();
  while (length > 0) {
    const ssize_t written = write(master, bytes, length);
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

// Turns a wait status into its parts: exit(3) gives {true, 3, 0}, a death by SIGKILL gives {false,
// 0, 9}.
ProgramExit ExitOf(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status), 0};
  return {false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace

// Static functions, because libvterm takes plain function pointers; `user` is the session given to
// vterm_screen_set_callbacks. Being a friend of VtermSession lets them set its private fields.
// Returning 1 tells libvterm the event was handled.
struct VtermCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_ALTSCREEN) {
      static_cast<VtermSession*>(user)->alternate_screen_ = value->boolean != 0;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<VtermSession*>(user)->bells_;
    return 1;
  }
};

namespace {
// The slots go by position, so the order must match libvterm's struct. It has static lifetime
// because libvterm keeps the pointer, not a copy.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, VtermCallbacks::SetTermProp, VtermCallbacks::Bell,
    nullptr, nullptr, nullptr,
};
}  // namespace

VtermSession::VtermSession(int rows, int columns, std::optional<std::string> user_file,
                           std::string term, Environment environment, Launch launch)
    : terminal_(rows, columns) {
  if (user_file) {
    std::ofstream(directory_ / "USERS.DAT", std::ios::binary) << *user_file;
  }
  if (launch.prepare) launch.prepare(directory_);
  if (!terminal_.ready()) throw std::runtime_error("no pseudo-terminal could be opened");
  // Taken before the fork, so that nothing the program does to the modes can be in it.
  tcgetattr(terminal_.slave(), &initial_modes_);

  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, WriteToProgram, &terminal_);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  Start(launch.program ? launch.program->string() : std::string(ROLLBOOK_PROGRAM), term,
        environment, launch);
  // The keys may arrive before the shell has prompted; they then wait in the terminal's input.
  if (launch.from_shell) SendKeys(std::string(ROLLBOOK_PROGRAM) + "\r");
}

namespace {

// In the session leader, with the terminal its own: the program in a group of its own, in the
// foreground, waited for to its end.
[[noreturn]] void RunStandInShell(const std::string& program) {
  // This pipe holds the child back until its group owns the terminal. Without it the program could
  // touch the terminal from the background and be stopped by SIGTTIN or SIGTTOU.
  int ready[2] = {-1, -1};
  if (pipe(ready) != 0) _exit(125);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[1]);
    setpgid(0, 0);
    // Started once its group has the terminal.
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1) _exit(125);
    close(ready[0]);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[0]);
  // Parent and child both set the group, so it exists before tcsetpgrp whichever of them runs
  // first.
  setpgid(child, child);
  tcsetpgrp(STDIN_FILENO, child);
  if (write(ready[1], "", 1) != 1) _exit(125);
  close(ready[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) _exit(125);
  }
  // A death by SIGKILL is passed on as 128 + 9 = 137, the way shells report it.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

void VtermSession::Start(const std::string& program, const std::string& term,
                         const Environment& environment, const Launch& launch) {
  via_shell_ = launch.from_shell || launch.stand_in_shell;
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // The child's side, up to exec. It leaves by _exit, so that the test's own exit handlers do not
  // run twice. Status 125 means a set-up step failed, 126 the directory could not be entered, 127
  // the exec failed.
  if (child_ == 0) {
    terminal_.BecomeTerminalOfThisProcess();
    if (launch.user) {
      // Groups go first and the user last: once setuid has given up root, the process may no
      // longer change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(launch.user->second) != 0 ||
          setuid(launch.user->first) != 0) {
        _exit(125);
      }
    }
    if (chdir(directory_.c_str()) != 0) _exit(126);
    if (launch.data_limit) {
      const rlimit limit{*launch.data_limit, *launch.data_limit};
      if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(125);
    }
    // An ignored signal stays ignored across exec, whereas a handler would be reset.
    for (const int signal : launch.ignored_signals) ::signal(signal, SIG_IGN);
    if (launch.nice != 0 && setpriority(PRIO_PROCESS, 0, launch.nice) != 0) _exit(125);
    setenv("TERM", term.c_str(), 1);
    setenv("LANG", kLocale, 1);
    setenv("LC_ALL", kLocale, 1);
    // Curses programs prefer these two variables to the terminal's real size, so inherited values
    // would hide the rows and columns asked for.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("ROLLBOOK_PRINTER");
    // Comes after the settings above, so that a test's own values win over them.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // Only read by a sanitizer build of the program.
    setenv("LSAN_OPTIONS", "suppressions=" ROLLBOOK_LSAN_SUPPRESSIONS, 0);
    if (launch.stand_in_shell) RunStandInShell(program);
    if (launch.from_shell) {
      setenv("PS1", "$ ", 1);
      setenv("HISTFILE", "", 1);
      execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

VtermSession::~VtermSession() {
  // The child is reaped as well as killed, and the emulator is freed only afterwards, because
  // WaitForExit still pumps output into it.
  if (!exit_ && child_ > 0) {
    kill(child_, SIGKILL);
    WaitForExit(milliseconds(2000));
  }
  vterm_free(vterm_);
}

// Takes one read of at most 4096 bytes, so a larger burst needs several calls. Feeding the
// emulator may also send replies to the program from within this call.
bool VtermSession::Pump(milliseconds timeout) {
  pollfd fd{terminal_.master(), POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char bytes[4096];
  const ssize_t count = read(terminal_.master(), bytes, sizeof bytes);
  if (count <= 0) return false;
  received_.append(bytes, static_cast<std::size_t>(count));
  vterm_input_write(vterm_, bytes, static_cast<size_t>(count));
  vterm_screen_flush_damage(screen_);
  return true;
}

void VtermSession::Settle(milliseconds quiet) {
  const auto deadline = SteadyClock::now() + kPatience;
  // Each read starts the quiet period anew: with `quiet` at 100 ms, a program writing every 50 ms
  // would hold the loop until kPatience ends it.
  while (Pump(quiet) && SteadyClock::now() < deadline) {
  }
}

bool VtermSession::WaitForText(std::string_view text, milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  // The screen is looked at before the clock, so even a zero timeout checks once. Rows are joined
  // by '\n', so `text` matches across rows only if it contains that break.
  while (Text().find(text) == std::string::npos) {
    if (SteadyClock::now() >= deadline) return false;
    Pump(milliseconds(20));
  }
  return true;
}

bool VtermSession::WaitForBell(milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  // The count covers the whole session, so a bell rung before this call satisfies it at once.
  while (bells_ == 0) {
    if (SteadyClock::now() >= deadline) return false;
    Pump(milliseconds(20));
  }
  return true;
}

bool VtermSession::WaitForRow(int row, std::string_view text, milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (Row(row) != text) {
    if (SteadyClock::now() >= deadline) return false;
    Pump(milliseconds(20));
  }
  return true;
}

std::string VtermSession::Row(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    if (cell.chars[0] == 0xFFFFFFFF) continue;  // right half of a wide character
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell can hold a base character followed by combining marks.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(static_cast<char32_t>(cell.chars[i]), text);
    }
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, which clears the whole string.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VtermSession::Text() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int row = 1; row <= rows; ++row) text += Row(row) + '\n';
  return text;
}

std::pair<int, int> VtermSession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row + 1, position.col + 1};
}

void VtermSession::SendKeys(std::string_view bytes) {
  WriteToProgram(bytes.data(), bytes.size(), &terminal_);
}

void VtermSession::Signal(int signal) {
  // Once the child is reaped its number may belong to another process, hence the check of exit_.
  // With a shell in between, the signal goes to the shell.
  if (child_ > 0 && !exit_) kill(child_, signal);
}

pid_t VtermSession::program_pid() const {
  if (child_ <= 0) return -1;
  if (!via_shell_) return child_;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read in one call: a process that ends meanwhile gives nothing.
    char buffer[512];
    const int fd = open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    if (got <= 0) continue;
    const std::string text(buffer, static_cast<std::size_t>(got));
    // The name in parentheses may itself hold blanks or ")", so the fields are counted from the
    // last one: "42 (a) b) S 17" leaves "S 17", state and parent.
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(text.substr(name_end + 2));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == child_) return std::stoi(name);
  }
  return -1;
}

void VtermSession::HangUp() { terminal_.CloseMaster(); }

void VtermSession::Resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Setting the size makes the kernel send SIGWINCH to the foreground group; the redraw is seen
  // only after a later wait.
  ioctl(terminal_.master(), TIOCSWINSZ, &size);
}

std::optional<ProgramExit> VtermSession::WaitForExit(milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (!exit_) {
    // Reading first: a program blocked on a full terminal never ends.
    Pump(milliseconds(20));
    int status = 0;
    // With WNOHANG the result is 0 while the child runs. It can be reaped only once, so the status
    // is stored at once.
    if (waitpid(child_, &status, WNOHANG) == child_) {
      exit_ = ExitOf(status);
    } else if (SteadyClock::now() >= deadline) {
      return std::nullopt;
    }
  }
  // What was written just before the end is still to be read.
  Settle(milliseconds(20));
  return exit_;
}

termios VtermSession::Modes() const {
  termios modes{};
  tcgetattr(terminal_.slave(), &modes);
  return modes;
}

void VtermSession::SetModes(const termios& modes) { tcsetattr(terminal_.slave(), TCSANOW, &modes); }

}  // namespace rollbook::test_support
