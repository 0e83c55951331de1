#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "event_loop/event_loop.h"

namespace rollbook {

// Every byte the full-screen session sends to the terminal, curses' painting included, written
// by the program itself: curses writes into a pipe, and Send hands that on with the
// session's own strings through a descriptor of the terminal that never blocks. While the
// terminal takes nothing, the wait for room is the event loop's, so the keyboard is still read
// and a signal that ends the program ends the write; from then on the terminal has half a
// second to take the rest (the sequences that put it back among them), and what it has not
// taken then is dropped. Nothing is written while the terminal belongs to another job (the
// program continued in the background): those bytes are dropped, and the session paints
// everything again once it is back in the foreground.
class TerminalWriter {
 public:
  // `terminal`: the terminal's descriptor (standard output).
  TerminalWriter(int terminal, EventLoop& loop);
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;
  ~TerminalWriter();

  // The stream curses writes to; nullptr when it could not be made.
  FILE* curses_output() const { return curses_output_; }
  // Sends what curses has written, then `bytes`.
  void Send(std::string_view bytes = {});

  // The program's process group owns the terminal (or nothing can tell: not a terminal).
  bool foreground() const;
  // Bytes were dropped because the terminal was another job's, since ClearDropped.
  bool dropped() const { return dropped_; }
  void ClearDropped() { dropped_ = false; }
  // Waiting for the terminal to take a write: job control waits until the write is done.
  bool writing() const { return writing_; }

 private:
  void Write(std::string_view bytes);

  EventLoop& loop_;
  UniqueFd terminal_;
  // The read end of the pipe curses writes into.
  UniqueFd curses_pipe_;
  FILE* curses_output_ = nullptr;
  // Once the program is ending: when the terminal's last moment to take the output passes.
  std::optional<Deadline> ending_;
  bool dropped_ = false;
  bool writing_ = false;
};

}  // namespace rollbook
