/*
 * Opens a pseudo-terminal of a given size and lets a test read what is written to its slave. The
 * constructor fills both descriptors and the path, on which the other methods rely, so ready()
 * comes first.
 */
#include "test_support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace rollbook::test_support {

PseudoTerminal::PseudoTerminal(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  int slave = -1;
  char name[256] = {};
  // On failure the path stays empty, which is what ready() looks at.
  if (::openpty(&master, &slave, name, nullptr, &size) != 0) return;
  master_ = UniqueFd(master);
  slave_ = UniqueFd(slave);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  slave_path_ = name;
}

bool PseudoTerminal::MakeRaw() const {
  termios modes{};
  if (!slave_.valid() || ::tcgetattr(slave_.get(), &modes) != 0) return false;
  ::cfmakeraw(&modes);
  return ::tcsetattr(slave_.get(), TCSANOW, &modes) == 0;
}

std::string PseudoTerminal::ReadMaster(std::size_t count,
                                       std::chrono::milliseconds patience) const {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < count) {
    pollfd watch{master_.get(), POLLIN, 0};
    // The patience starts anew for every read, so a slow but steady writer can take longer in all.
    // The result may also exceed `count`, since a read takes up to 4096 bytes.
    if (::poll(&watch, 1, static_cast<int>(patience.count())) <= 0) break;
    const ssize_t got = ::read(master_.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void PseudoTerminal::BecomeTerminalOfThisProcess() {
  master_.Reset();
  // login_tty takes the descriptor over: it ends up as 0, 1 and 2 only.
  ::login_tty(slave_.Release());
}

}  // namespace rollbook::test_support
