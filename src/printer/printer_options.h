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
  // The program's one wait: a printer that waits does so in it and gives up when a signal
  // that ends the program comes, and no printer line is sent once one has. Without a loop the
  // printer hears no signal.
  EventLoop* loop = nullptr;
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
