#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support/golden_screen.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/temp_folder.h"

struct VTerm;
struct VTermScreen;

namespace rollbook::test_support {

// Environment variables set for the program, as name and value. A relative path in a value is
// taken from the session's directory, where the program runs.
using Environment = std::vector<std::pair<std::string, std::string>>;

// How the program is started, beyond the defaults.
struct Launch {
  // Runs before the program starts, with the session's directory: lays out what it finds there.
  std::function<void(const std::filesystem::path& directory)> prepare;
  // The user and group the program runs as instead of the test's own (the test must be root).
  std::optional<std::pair<uid_t, gid_t>> user;
  // The program is typed at the prompt "$ " of an interactive shell with job control, as an
  // operator starts it; the session's process is then that shell.
  bool from_shell = false;
  // The session's process is a stand-in for a shell with job control: it starts the program in
  // a process group of its own, gives that group the terminal and waits for the program's end,
  // ending with its status (128 + N for a death by signal N). It never takes the terminal
  // back, and the program's group is not orphaned, so that stops are not discarded.
  bool stand_in_shell = false;
  // The most memory the program may take for its data (RLIMIT_DATA: the heap and every private
  // writable mapping, the shared libraries' own data included), in bytes.
  std::optional<std::uint64_t> data_limit;
  // Signals the program finds ignored, as a parent left them.
  std::vector<int> ignored_signals;
  // The program's nice value: a test that must catch it in the middle of a run on a busy
  // machine runs it at the lowest priority, so that the test is not left waiting behind it.
  int nice = 0;
  // Another program started in the built program's place (a benchmark's reference program).
  std::optional<std::filesystem::path> program;
};

// How the program ended.
struct ProgramExit {
  bool exited = false;  // by returning from main or exit(); `code` holds the status
  int code = 0;
  int signal = 0;  // the signal that killed it otherwise
};

// The built program running in a pseudo-terminal of fixed size, in a fresh temporary working
// directory, its output read by a terminal emulator. Keys are sent as bytes, as a person's
// terminal would send them. Every wait is bounded; the program is killed if still running when
// the session ends.
class VtermSession {
 public:
  static constexpr std::chrono::milliseconds kPatience{10'000};

  // `user_file`: the bytes of USERS.DAT, or nullopt for none. `term`: the TERM the program
  // finds. `environment`: further variables the program finds (ROLLBOOK_PRINTER is unset
  // unless given here). `launch`: what to do before and while the program starts.
  VtermSession(int rows, int columns, std::optional<std::string> user_file,
               std::string term = "xterm-256color", Environment environment = {},
               Launch launch = {});
  ~VtermSession();
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Waits until `text` shows anywhere on the terminal.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kPatience);
  // Waits until row `row` (from 1) reads exactly `text`, trailing blanks aside.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = kPatience);
  // Waits until the program has rung the bell.
  bool WaitForBell(std::chrono::milliseconds timeout = kPatience);
  // Takes what the program has sent until it has been quiet for `quiet`.
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

  // Row `row` (from 1) as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;
  // Every row, each ended by '\n'.
  std::string Text() const;
  // The cursor as {row, column}, from 1.
  std::pair<int, int> Cursor() const;
  bool alternate_screen() const { return alternate_screen_; }
  int bells() const { return bells_; }
  // How many bytes the program has sent to the terminal so far.
  std::size_t bytes_received() const { return received_.size(); }
  // Every byte the program has sent to the terminal so far.
  const std::string& received() const { return received_; }

  void SendKeys(std::string_view bytes);
  void Signal(int signal);
  // The terminal goes away, as when its window is closed: the pseudo-terminal's master side is
  // closed. Nothing more is read from the program; WaitForExit still tells how it ended.
  void HangUp();
  pid_t pid() const { return child_; }
  // The program's own process: the session's process, or its child when a shell (or the
  // stand-in) started it; -1 while there is none.
  pid_t program_pid() const;
  // Changes the terminal's size, as a person dragging its window would.
  void Resize(int rows, int columns);

  // Waits for the program to end, reading its output all the while; nullopt when it is still
  // running after `timeout`.
  std::optional<ProgramExit> WaitForExit(std::chrono::milliseconds timeout = kPatience);
  // The terminal modes now, and as they were before the program started.
  termios Modes() const;
  const termios& initial_modes() const { return initial_modes_; }
  // Sets the terminal's modes, as a shell does when it takes the terminal back.
  void SetModes(const termios& modes);

  const std::filesystem::path& directory() const { return directory_; }

 private:
  // Reads what the program sent within `timeout`; false when nothing came.
  bool Pump(std::chrono::milliseconds timeout);
  void Start(const std::string& program, const std::string& term, const Environment& environment,
             const Launch& launch);
  friend struct VtermCallbacks;

  TempFolder folder_;
  const std::filesystem::path& directory_ = folder_.path();
  PseudoTerminal terminal_;
  pid_t child_ = -1;
  bool via_shell_ = false;
  std::optional<ProgramExit> exit_;
  termios initial_modes_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool alternate_screen_ = false;
  int bells_ = 0;
  std::string received_;
};

}  // namespace rollbook::test_support
