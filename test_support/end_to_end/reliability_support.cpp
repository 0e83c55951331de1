/*
 * Supports tests that stop, crowd or starve the program: it builds numbered members, drives a
 * session to the complete list, and checks what remains afterwards. NumberedMembers and
 * NumberedMemberLine derive from the same names, so printed lines can be checked by number.
 * AdoptOrphans has to run before the program ends for NoProcessLeft to see the children it leaves
 * behind. FifoReader takes in bytes only when asked, which lets a test hold up whoever writes to
 * the pipe.
 */
#include "test_support/end_to_end/reliability_support.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <thread>

#include "userfile/record_builder.h"

namespace rollbook::test_support {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

std::string MemberName(int number) {
  std::string digits = std::to_string(number);
  // Pads to five digits, so 42 gives MEMBER00042. The test on the size keeps the unsigned
  // subtraction from wrapping for longer numbers, which are left whole.
  return "MEMBER" + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
}

// The paths of the files a running process holds open.
std::vector<std::string> OpenFiles(pid_t process) {
  std::vector<std::string> paths;
  const std::filesystem::path folder = "/proc/" + std::to_string(process) + "/fd";
  // With an error code in place of an exception, a process that has already gone gives an empty
  // list.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // A descriptor may be closed between the listing and this read; such an entry is skipped.
    std::error_code unreadable;
    const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
    if (!unreadable) paths.push_back(target.string());
  }
  return paths;
}

}  // namespace

std::string NumberedMembers(int count) {
  std::vector<RecordBuilder> records;
  for (int number = 1; number <= count; ++number) {
    records.push_back(RecordBuilder()
                          .LastName(MemberName(number))
                          .FirstName("ANN")
                          .City("DULUTH")
                          .PhoneNumber("218-555-0100"));
  }
  return UserFileBytes(records);
}

std::string NumberedMemberLine(int number) {
  const auto padded = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // The columns are 16, 16, 26 and 16 wide, 74 in all; resize fills a short text with blanks and
  // would cut a long one.
  return padded(MemberName(number), 16) + padded("ANN", 16) + padded("DULUTH", 26) +
         padded("218-555-0100", 16);
}

// Each answer is sent only after its prompt is on the screen. The wait for the prompt followed by
// "1" sees the typed answer echoed before the notice is looked for.
void StartCompleteList(VtermSession& session, std::string_view start_key) {
  ToMainMenu(session);
  session.SendKeys("1\r");
  ASSERT_TRUE(session.WaitForRow(23, At(17, "Choose 1-13 >"))) << Framed(session.Text());
  session.SendKeys("1\r");
  ASSERT_TRUE(session.WaitForText("Enter 1 to process user/member list (0 to abort) >"))
      << Framed(session.Text());
  session.SendKeys("1\r");
  ASSERT_TRUE(session.WaitForText("Enter 1 to process user/member list (0 to abort) > 1"))
      << Framed(session.Text());
  ASSERT_TRUE(session.WaitForText("< hit any key to continue >")) << Framed(session.Text());
  if (!start_key.empty()) session.SendKeys(start_key);
}

void ExpectStopScreen(VtermSession& session, std::string_view message) {
  ASSERT_TRUE(session.WaitForText(kKeyPrompt)) << Framed(session.Text());
  // The prompt may appear before the rest of the screen is drawn, and the rows are read only once
  // it is quiet.
  session.Settle();
  // The message goes into the pattern unescaped, so characters special to a regex act as such.
  const std::regex stop_line(std::string(message) +
                             " in module ROLMAN   at address [0-9A-F]{4}:[0-9A-F]{4}");
  // Rows count from 1, and 0 means no row consists of the prompt alone. The minimum of 3 keeps
  // key_row - 2 on the screen: a prompt in row 14 puts the stop line in row 12 and the empty row
  // in 13.
  int key_row = 0;
  for (int row = 1; row <= 25; ++row) {
    if (session.Row(row) == kKeyPrompt) key_row = row;
  }
  ASSERT_GE(key_row, 3) << Framed(session.Text());
  EXPECT_TRUE(std::regex_match(session.Row(key_row - 2), stop_line))
      << "wanted " << message << Framed(session.Text());
  EXPECT_EQ(session.Row(key_row - 1), "") << Framed(session.Text());
}

bool SpinUntil(const std::function<bool()>& done, milliseconds patience) {
  const auto deadline = SteadyClock::now() + patience;
  // The condition is tested before the clock, so one that already holds succeeds even with no
  // patience. Yielding rather than sleeping gives a better chance of catching a brief state.
  while (!done()) {
    if (SteadyClock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

bool HoldsOpen(pid_t process, const std::filesystem::path& path) {
  for (const std::string& open : OpenFiles(process)) {
    // Compared as text with the link targets under /proc, which are absolute and resolved, so
    // `path` must be too.
    if (open == path.string()) return true;
  }
  return false;
}

void AdoptOrphans() {
  // Orphaned descendants then pass to this process instead of init, which is what lets waitpid
  // find them.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("no subreaper");
}

bool NoProcessLeft() {
  while (true) {
    int status = 0;
    // A positive result is one ended child, so the loop looks for more; 0 means one is still
    // running, and ECHILD that none is left. This takes the status of any child, so a wait for a
    // particular one has to come first.
    const pid_t reaped = waitpid(-1, &status, WNOHANG);
    if (reaped > 0) continue;
    return reaped < 0 && errno == ECHILD;
  }
}

FileState FileState::Of(const std::filesystem::path& path) {
  FileState state;
  struct stat info {};
  // lstat describes a link itself, not its target. A missing file keeps the default state, so two
  // missing files compare equal.
  if (::lstat(path.c_str(), &info) != 0) return state;
  state.size = static_cast<std::uintmax_t>(info.st_size);
  state.modified = info.st_mtim;
  // Opening a named pipe for reading could block, so only regular files have their bytes read.
  if (!S_ISREG(info.st_mode)) return state;
  std::ifstream in(path, std::ios::binary);
  state.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return state;
}

bool FileState::operator==(const FileState& other) const {
  // The time is compared to the nanosecond, so rewriting a file with the same bytes can still
  // show.
  return size == other.size && bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

FifoReader::FifoReader(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
  // Without O_NONBLOCK the open would wait until a writer came. With the reading end in place, a
  // writer can open its side without waiting.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open the named pipe");
}

FifoReader::~FifoReader() { Close(); }

void FifoReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  // poll ignores a negative descriptor, so reads after Close just time out; the destructor's
  // second call does nothing.
  fd_ = -1;
}

int FifoReader::ReadOnce(milliseconds timeout) {
  pollfd watch{fd_, POLLIN, 0};
  if (::poll(&watch, 1, static_cast<int>(timeout.count())) <= 0) return -1;
  char buffer[4096];
  const ssize_t got = ::read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    writer_seen_ = true;
    bytes_.append(buffer, static_cast<std::size_t>(got));
    return 1;
  }
  // No writer yet reads as an end too; only one that has been there can have gone away.
  if (got == 0 && (writer_seen_ || (watch.revents & POLLHUP) != 0)) return 0;
  // A poll on no descriptors is a plain sleep, which keeps the callers' loops from spinning until
  // a writer comes.
  if (got == 0) ::poll(nullptr, 0, 20);
  return -1;
}

bool FifoReader::ReadAtLeast(std::size_t count, milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (bytes_.size() < count) {
    if (SteadyClock::now() >= deadline) return false;
    // Once the writer has gone no more bytes can come, so the wait ends before its deadline.
    if (ReadOnce(milliseconds(20)) == 0) return bytes_.size() >= count;
  }
  return true;
}

bool FifoReader::ReadToEnd(milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (SteadyClock::now() < deadline) {
    // Bytes met on the way are appended to bytes_, so after true it holds all that was read from
    // the pipe.
    if (ReadOnce(milliseconds(20)) == 0) return true;
  }
  return false;
}

}  // namespace rollbook::test_support
