#pragma once

#include <string>

#include "base/unique_fd.h"

namespace rollbook::test_support {

// A pseudo-terminal of the test's own: the test holds the master, the code under test opens the
// slave by its name. The master is closed when the object goes, also when a failed assertion
// ends the test early.
class PseudoTerminal {
 public:
  PseudoTerminal();

  // False when no pseudo-terminal could be had.
  bool ready() const { return !slave_path_.empty(); }
  int master() const { return master_.get(); }
  const std::string& slave_path() const { return slave_path_; }

 private:
  UniqueFd master_;
  std::string slave_path_;
};

}  // namespace rollbook::test_support
