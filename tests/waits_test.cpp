// Every wait of the program is one sleep in the event loop that a terminating signal ends at
// once, whether the signal came just before the wait began or while it sleeps: the key wait, a
// pause, a printer that takes nothing, a printer file locked by another run, and `lp` that does
// not return. Each wait is given a deadline far beyond the test's timeout, so a wait that
// misses the signal fails the test by not ending, never by a guess about time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "base/failure.h"
#include "base/unique_fd.h"
#include "console/clock.h"
#include "console/console.h"
#include "event_loop/event_loop.h"
#include "printer/make_printer_opener.h"
#include "printer/write_all.h"
#include "terminal/fd_key_source.h"
#include "test_support/fake_console.h"
#include "test_support/pipe_ends.h"
#include "test_support/printer_files.h"
#include "test_support/signal_sender.h"
#include "test_support/temp_folder.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the fixtures

// Far beyond any test's run: a wait that ends at its deadline failed the test long before.
constexpr milliseconds kFarDeadline{600'000};

// How a wait ended, in words: "signal 15", or what ended it otherwise.
using Wait = std::function<std::string(EventLoop& loop, TempFolder& dir)>;

std::string KeyWait(EventLoop& loop, TempFolder& /*dir*/) {
  PipeEnds keyboard;
  FdKeySource keys(keyboard.reader.get(), loop);
  keys.StartReading();
  const KeyEvent event = keys.Wait(kFarDeadline);
  if (const auto* terminated = std::get_if<Terminated>(&event)) {
    return "signal " + std::to_string(terminated->signal);
  }
  return "no signal";
}

std::string Ended(const std::function<void()>& wait) {
  try {
    wait();
  } catch (const ProgramEnd& end) {
    return end.reason() == EndReason::kSignal ? "signal " + std::to_string(end.signal())
                                              : "another end";
  } catch (const Failure& failure) {
    return failure.message();
  }
  return "no end";
}

std::string PauseWait(EventLoop& loop, TempFolder& /*dir*/) {
  PipeEnds keyboard;
  FdKeySource keys(keyboard.reader.get(), loop);
  keys.StartReading();
  NoDisplay display;
  const SystemClock clock;
  MemoryPrinterOpener printer;
  Console console(display, keys, clock, printer, true);
  return Ended([&] { console.Pause(static_cast<int>(kFarDeadline.count() / 1000)); });
}

std::string PrinterWait(EventLoop& loop, TempFolder& /*dir*/) {
  PipeEnds printer;
  // Full: the printer takes nothing more.
  const std::string block(65536, 'x');
  while (write(printer.writer.get(), block.data(), block.size()) > 0) {
  }
  const WriteResult result = WriteAll(printer.writer.get(), "line\r\n", kFarDeadline, &loop);
  if (result.status == WriteResult::Status::kTerminated) {
    return "signal " + std::to_string(result.signal);
  }
  return "no signal";
}

std::string LockWait(EventLoop& loop, TempFolder& dir) {
  const std::string path = dir / "printer.txt";
  WriteFileText(path, "");
  const UniqueFd other_run(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(::flock(other_run.get(), LOCK_EX), 0);
  PrinterOptions options;
  options.no_progress_timeout = kFarDeadline;
  options.loop = &loop;
  return Ended([&] { MakePrinterOpener(path, options)->Open(); });
}

// A spooler that takes the job and never answers.
std::string SpoolerWait(EventLoop& loop, TempFolder& dir) {
  WriteFileText(dir / "lp", "#!/bin/sh\nexec sleep 600\n");
  ::chmod((dir / "lp").c_str(), 0755);
  PrinterOptions options;
  options.program_path = dir.path().string();
  options.loop = &loop;
  return Ended([&] {
    auto printer = MakePrinterOpener("lp:", options)->Open();
    printer->Write("a line\r\n");
    printer->EndRun();
  });
}

TEST(WaitsTest, ATerminatingSignalEndsEveryWaitBeforeOrWhileItSleeps) {
  struct Case {
    const char* name;
    Wait wait;
  };
  const Case waits[] = {{"key wait", KeyWait},
                        {"pause", PauseWait},
                        {"printer that takes nothing", PrinterWait},
                        {"printer file locked", LockWait},
                        {"lp that does not return", SpoolerWait}};
  for (const Case& c : waits) {
    for (const bool before : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (before ? ", signal before" : ", signal during"));
      TempFolder dir;
      EventLoop loop;
      std::string end;
      if (before) {
        kill(getpid(), SIGTERM);
        end = c.wait(loop, dir);
      } else {
        const SignalSender sender(getpid(), SIGTERM);
        end = c.wait(loop, dir);
      }
      EXPECT_EQ(end, "signal " + std::to_string(SIGTERM));
    }
  }
}

}  // namespace
}  // namespace rollbook
