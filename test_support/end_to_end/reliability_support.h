#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"

// What the tests of failures, signals and heavy typing check after every end of the program.

namespace rollbook::test_support {

// `count` members with numbered names (last name "MEMBER00001" and so on), in that order.
std::string NumberedMembers(int count);
// The complete list's printer line of member `number` of NumberedMembers, without its CR LF.
std::string NumberedMemberLine(int number);

// From the main menu to the complete list report, past its notice: the report prints once
// `start_key` is pressed (empty: leaves the report waiting at the key prompt).
void StartCompleteList(VtermSession& session, std::string_view start_key = "\r");

// The screen of a stop: `message` in the stop line ("... in module ROLMAN   at address
// XXXX:XXXX"), an empty row under it and the key prompt under that. Waits for it first.
void ExpectStopScreen(VtermSession& session, std::string_view message);

// Waits, as briefly as it can, until `done` holds; false when it did not within `patience`.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds patience);

// True when the process holds `path` open.
bool HoldsOpen(pid_t process, const std::filesystem::path& path);

// Makes the test process the one that inherits the program's orphaned children, so that a
// child the program left running is still seen after the program ended.
void AdoptOrphans();
// Reaps what has ended; true when no child of the test process is left running.
bool NoProcessLeft();

// Size, bytes and modification time of a file, to show that nothing wrote to it.
struct FileState {
  std::uintmax_t size = 0;
  std::string bytes;
  timespec modified{};

  static FileState Of(const std::filesystem::path& path);
  bool operator==(const FileState& other) const;
};

// The reading end of a named pipe standing in for a printer, read only when the test says.
class FifoReader {
 public:
  // Creates the pipe at `path` and opens it for reading.
  explicit FifoReader(const std::filesystem::path& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Reads until at least `count` bytes have come in all, or `timeout` passed; false then.
  bool ReadAtLeast(std::size_t count, std::chrono::milliseconds timeout = VtermSession::kPatience);
  // Reads until the writer closed its end; false when still open after `timeout`.
  bool ReadToEnd(std::chrono::milliseconds timeout = VtermSession::kPatience);
  void Close();
  const std::string& bytes() const { return bytes_; }

 private:
  // One read; 0 at the end of the writer's side, -1 when nothing was there within `timeout`.
  int ReadOnce(std::chrono::milliseconds timeout);

  int fd_ = -1;
  bool writer_seen_ = false;
  std::string bytes_;
};

// The user the program runs as in tests that need the permission checks a root process skips.
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

}  // namespace rollbook::test_support
