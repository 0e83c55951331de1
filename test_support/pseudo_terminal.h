#pragma once

#include <chrono>
#include <string>

#include "base/unique_fd.h"

namespace rollbook::test_support {

// A pseudo-terminal of the test's own, of `rows` by `columns`: the test holds the master, the
// code under test opens the slave by its name or is given it as its terminal. Both ends are
// closed when the object goes, also when a failed assertion ends the test early, and neither
// is inherited by a program the test starts.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(int rows = 25, int columns = 80);

  // False when no pseudo-terminal could be had.
  bool ready() const { return !slave_path_.empty(); }
  int master() const { return master_.get(); }
  int slave() const { return slave_.get(); }
  const std::string& slave_path() const { return slave_path_; }

  // Puts the slave in raw mode, as a printer port is: bytes pass unchanged (no CR LF for LF).
  bool MakeRaw() const;
  // Reads from the master until `count` bytes came, or nothing more comes for `patience`.
  std::string ReadMaster(std::size_t count,
                         std::chrono::milliseconds patience = std::chrono::seconds(5)) const;
  // For a child process before it starts a program: makes the slave its controlling terminal
  // and its standard input, output and error, and lets go of the master.
  void BecomeTerminalOfThisProcess();
  // The other end goes away, as when a terminal is hung up.
  void CloseMaster() { master_.Reset(); }
  // Lets go of the test's own descriptor of the slave, so that only the code under test holds it.
  void CloseSlave() { slave_.Reset(); }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace rollbook::test_support
