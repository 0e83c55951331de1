#include "test_support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>

namespace rollbook::test_support {

PseudoTerminal::PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
  if (!master_.valid() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) return;
  if (const char* name = ::ptsname(master_.get())) slave_path_ = name;
}

}  // namespace rollbook::test_support
