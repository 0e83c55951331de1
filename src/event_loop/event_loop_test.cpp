/*
 * Runs EventLoop and its SignalPolicy against real pipes, signals and dispositions. Keys are bytes
 * written to a pipe that PipeKeyboard reads for the loop, and signals are sent to the test process
 * itself. The policy's state belongs to the whole process, so each test makes its own loop, whose
 * constructor clears the pending signals and whose destructor puts the old dispositions back; two
 * loops must not live at once.
 */
#include "event_loop/event_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "base/unique_fd.h"
#include "test_support/pipe_ends.h"
#include "test_support/signal_sender.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using End = EventLoop::End;
using Wake = EventLoop::Wake;
using test_support::PipeEnds;

// A keyboard of bytes in a pipe, as the loop reads it.
class PipeKeyboard : public InputWatcher {
 public:
  explicit PipeKeyboard(int fd) : fd_(fd) {}
  int input_fd() const override { return fd_; }
  bool WantsInput() const override { return true; }
  void ReadInput() override {
    char bytes[64];
    // The loop calls this only after a poll has reported the descriptor, so the read does not
    // block on an empty pipe.
    const ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got > 0) read_.append(bytes, static_cast<std::size_t>(got));
  }
  const std::string& read() const { return read_; }

 private:
  int fd_;
  std::string read_;
};

TEST(EventLoopTest, AWaitEndsAtItsDescriptorAtItsDeadlineOrAtOnceWhenReady) {
  EventLoop loop;
  PipeEnds pipe;
  pollfd watch{pipe.reader.get(), POLLIN, 0};
  // Even with no time left the descriptors are polled once before the deadline counts.
  EXPECT_EQ(loop.Wait({&watch, 1}, Deadline::FromNow(milliseconds(0))), End::kDeadline);
  EXPECT_EQ(loop.Wait({&watch, 1}, Deadline::FromNow(milliseconds(20))), End::kDeadline);
  ASSERT_EQ(write(pipe.writer.get(), "x", 1), 1);
  // Nothing but the byte already in the pipe can end this wait, which has no time limit.
  EXPECT_EQ(loop.Wait({&watch, 1}, Deadline::FromNow(Deadline::kNever)), End::kReady);
  EXPECT_NE(watch.revents & POLLIN, 0);
}

TEST(EventLoopTest, TheKeyboardIsReadInEveryWaitAndEndsOnlyAKeyWait) {
  EventLoop loop;
  PipeEnds keys;
  PipeKeyboard keyboard(keys.reader.get());
  loop.Watch(&keyboard);
  ASSERT_EQ(write(keys.writer.get(), "ab", 2), 2);
  // A printer's wait reads the keys that come and goes on waiting for its own descriptor.
  EXPECT_EQ(loop.Wait({}, Deadline::FromNow(milliseconds(30)), Wake::kTermination), End::kDeadline);
  EXPECT_EQ(keyboard.read(), "ab");
  ASSERT_EQ(write(keys.writer.get(), "c", 1), 1);
  EXPECT_EQ(loop.Wait({}, Deadline::FromNow(Deadline::kNever), Wake::kAnyEvent), End::kInput);
  EXPECT_EQ(keyboard.read(), "abc");
  ASSERT_EQ(write(keys.writer.get(), "d", 1), 1);
  // No wait is involved here: the keyboard is polled with a zero timeout.
  loop.ReadInputNow();
  EXPECT_EQ(keyboard.read(), "abcd");
  // The keyboard is declared after the loop and so destroyed first; the loop must not keep its
  // pointer.
  loop.Watch(nullptr);
}

// A signal that came before the wait began ends it as surely as one that comes during it.
TEST(EventLoopTest, ATerminatingSignalEndsAWaitWithoutLimitBeforeOrDuringIt) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "before" : "during");
    EventLoop loop;
    if (before) {
      kill(getpid(), SIGTERM);
      EXPECT_EQ(loop.Wait({}, Deadline::FromNow(Deadline::kNever)), End::kSignal);
    } else {
      const test_support::SignalSender sender(getpid(), SIGTERM);
      EXPECT_EQ(loop.Wait({}, Deadline::FromNow(Deadline::kNever)), End::kSignal);
    }
    // Ending the wait does not take the signal, so its bit is still there to be reported.
    EXPECT_EQ(loop.Termination(), SIGTERM);
  }
}

TEST(EventLoopTest, KeyEventsEndOnlyAKeyWaitAndStayUntilTaken) {
  EventLoop loop;
  kill(getpid(), SIGWINCH);
  // The wake byte is drained here but the SIGWINCH bit stays, so the next wait ends at once on the
  // bit, with the pipe empty.
  EXPECT_EQ(loop.Wait({}, Deadline::FromNow(milliseconds(20)), Wake::kTermination), End::kDeadline);
  EXPECT_EQ(loop.Wait({}, Deadline::FromNow(Deadline::kNever), Wake::kAnyEvent), End::kSignal);
  EXPECT_TRUE(loop.signals().Take(SIGWINCH));
  // Take clears the bit it reports, so a second call finds none.
  EXPECT_FALSE(loop.signals().Take(SIGWINCH));
  EXPECT_FALSE(loop.Termination());
}

TEST(EventLoopTest, ThePolicyIgnoresFailedWriteSignalsAndPutsTheOldDispositionsBack) {
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  {
    EventLoop loop;
    struct sigaction during {};
    // With a null new action, sigaction only reads the disposition.
    sigaction(SIGPIPE, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    sigaction(SIGXFSZ, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    sigaction(SIGTSTP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_DFL) << "stops stay the shell's until a session takes them";
  }
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(EventLoopTest, AnIgnoredStopStaysIgnored) {
  struct sigaction ignore {};
  // Must be set before the loop is made: the policy's constructor is where it looks whether stops
  // are ignored.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGTSTP, &ignore, &previous);
  {
    EventLoop loop;
    loop.signals().HandleStops();
    EXPECT_TRUE(loop.signals().stops_ignored());
    struct sigaction now {};
    sigaction(SIGTSTP, nullptr, &now);
    // HandleStops has returned without installing its handler.
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    loop.signals().StopAsByDefault();  // returns at once: nothing stops the program
  }
  // The loop's destructor does not undo this, as the policy installed nothing for SIGTSTP; later
  // tests in the process would inherit the ignored stop.
  sigaction(SIGTSTP, &previous, nullptr);
}

}  // namespace
}  // namespace rollbook
