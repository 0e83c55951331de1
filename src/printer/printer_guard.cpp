#include "printer/printer_guard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/failure.h"

namespace rollbook {

namespace {

// The device every process reaches its controlling terminal through, whatever that is.
constexpr unsigned kTtyMajor = 5;
constexpr unsigned kTtyMinor = 0;
// The multiplexer that opens a new pseudo-terminal for every opener (/dev/ptmx, /dev/pts/ptmx):
// what is written there goes to a terminal nobody reads.
constexpr unsigned kPtyMultiplexerMinor = 2;

constexpr std::array kStandardFds{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsUserFile(const struct stat& printer, const PrinterOptions& options) {
  if (options.user_file == nullptr) return false;
  struct stat user_file {};
  return ::stat(options.user_file, &user_file) == 0 && SameFile(printer, user_file);
}

// The device of the program's controlling terminal, as the kernel tells it in /proc/self/stat
// (its seventh field); nullopt without one.
std::optional<dev_t> ControllingTerminal() {
  std::ifstream stat_file("/proc/self/stat");
  std::string line;
  if (!std::getline(stat_file, line)) return std::nullopt;
  // The fields after the program's name, which may hold blanks and parentheses itself.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string state;
  long parent = 0, group = 0, session = 0;
  unsigned long terminal = 0;
  if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0) {
    return std::nullopt;
  }
  const auto major = static_cast<unsigned>((terminal >> 8) & 0xfff);
  const auto minor = static_cast<unsigned>((terminal & 0xff) | ((terminal >> 12) & 0xfff00));
  return makedev(major, minor);
}

// A terminal device is compared by its device number: /dev/stdout, /dev/pts/N and the
// terminal's other names are different nodes of the same device. The controlling terminal is
// refused whatever descriptors 0 to 2 are, and a terminal on one of them (the screen of the
// menus) too.
bool IsOwnTerminal(const struct stat& printer) {
  if (!S_ISCHR(printer.st_mode)) return false;
  if (printer.st_rdev == makedev(kTtyMajor, kTtyMinor)) return true;
  if (printer.st_rdev == makedev(kTtyMajor, kPtyMultiplexerMinor)) return true;
  if (printer.st_rdev == ControllingTerminal()) return true;
  for (const int fd : kStandardFds) {
    struct stat terminal {};
    if (::isatty(fd) && ::fstat(fd, &terminal) == 0 && S_ISCHR(terminal.st_mode) &&
        terminal.st_rdev == printer.st_rdev) {
      return true;
    }
  }
  return false;
}

}  // namespace

void RefuseOwnFiles(int fd, const PrinterOptions& options) {
  struct stat printer {};
  if (::fstat(fd, &printer) != 0) throw Failure("Device unavailable");
  if (IsUserFile(printer, options) || IsOwnTerminal(printer)) throw Failure("Device unavailable");
}

}  // namespace rollbook
