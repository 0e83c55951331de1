#pragma once

#include <chrono>
#include <string>

#include "printer/write_all.h"

namespace rollbook {

// A printer that takes no byte for this long is not ready.
inline constexpr std::chrono::seconds kNoProgressTimeout{30};

// How the printer destinations behave; the program uses the defaults, tests shorten them.
struct PrinterOptions {
  std::chrono::milliseconds no_progress_timeout = kNoProgressTimeout;
  // A printer that waits gives up when this tells of a signal that ends the program, and no
  // printer line is sent once it does.
  TerminationCheck termination = nullptr;
  // The folders searched for the spooler's `lp` command, as PATH lists them; empty for
  // /usr/bin:/bin. Only absolute folders are searched.
  std::string program_path{};
  // The file the printer must never be (none when null): the program only reads it.
  const char* user_file = nullptr;
  // Whether standard output may take the printer bytes: for a command, not for the menus,
  // whose standard output is the screen.
  bool standard_output = false;
};

}  // namespace rollbook
