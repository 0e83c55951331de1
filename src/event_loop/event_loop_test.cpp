#include "event_loop/event_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/failure.h"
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

// The loop watches as many descriptors as it is given, each with its own events.
TEST(EventLoopTest, AWaitWatchesAnyNumberOfDescriptors) {
  EventLoop loop;
  std::vector<PipeEnds> pipes(6);
  std::vector<pollfd> watch;
  for (const PipeEnds& pipe : pipes) watch.push_back({pipe.reader.get(), POLLIN, 0});
  EXPECT_EQ(loop.Wait(watch, Deadline::FromNow(milliseconds(10))), End::kDeadline);
  ASSERT_EQ(write(pipes[4].writer.get(), "x", 1), 1);
  ASSERT_EQ(loop.Wait(watch, Deadline::FromNow(Deadline::kNever)), End::kReady);
  for (std::size_t at = 0; at < watch.size(); ++at) {
    EXPECT_EQ(watch[at].revents != 0, at == 4) << at;
  }
}

// A child's end is waited for in the loop and reaped there; a signal that ends the program
// ends the wait with the child still running.
TEST(EventLoopTest, AChildsEndIsWaitedForAndReapedInTheLoop) {
  EventLoop loop;
  PipeEnds hold;
  const pid_t child = fork();
  if (child == 0) {
    hold.writer.Reset();
    char byte = 0;
    // Ends once the test closes its end of the pipe.
    while (read(hold.reader.get(), &byte, 1) < 0) {
    }
    _exit(3);
  }
  hold.reader.Reset();
  const UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  ASSERT_TRUE(pidfd.valid());
  EXPECT_FALSE(loop.WaitForChild(child, pidfd.get(), Deadline::FromNow(milliseconds(10))));
  {
    const test_support::SignalSender sender(getpid(), SIGTERM);
    EXPECT_FALSE(loop.WaitForChild(child, pidfd.get(), Deadline::FromNow(Deadline::kNever)));
  }
  hold.writer.Reset();
  const auto status = loop.WaitForChild(child, pidfd.get(), Deadline::FromNow(Deadline::kNever),
                                        Wake::kDescriptors);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "not reaped";
}

// A stop recorded again before it is taken is one stop; SIGCONT drops one not yet taken.
TEST(EventLoopTest, StopsAreOneUntilTakenAndAContinueDropsThem) {
  EventLoop loop;
  SignalPolicy& signals = loop.signals();
  signals.HandleStops();
  kill(getpid(), SIGTSTP);
  signals.RecordStop();
  EXPECT_TRUE(signals.Take(SIGTSTP));
  EXPECT_FALSE(signals.Take(SIGTSTP));
  kill(getpid(), SIGTSTP);
  signals.RecordStop();
  kill(getpid(), SIGCONT);
  EXPECT_FALSE(signals.Take(SIGTSTP)) << "a stop taken back by SIGCONT";
  EXPECT_TRUE(signals.Take(SIGCONT));
}

// The loop acts on job control in every wait but the end's, never twice at once.
TEST(EventLoopTest, JobControlIsActedOnInEveryWaitButTheEnds) {
  class CountingOwner : public JobControl {
   public:
    explicit CountingOwner(EventLoop& loop) : loop_(loop) {}
    void TakeJobSignals() override {
      if (!loop_.signals().Take(SIGTSTP)) return;
      ++stops;
      // A wait inside acts on nothing again.
      loop_.signals().RecordStop();
      loop_.Wait({}, Deadline::FromNow(milliseconds(0)));
    }
    int stops = 0;

   private:
    EventLoop& loop_;
  };
  EventLoop loop;
  loop.signals().HandleStops();
  CountingOwner owner(loop);
  loop.SetJobControl(&owner);
  loop.signals().RecordStop();
  EXPECT_EQ(loop.Wait({}, Deadline::FromNow(milliseconds(0)), Wake::kDescriptors), End::kDeadline);
  EXPECT_EQ(owner.stops, 0);
  EXPECT_EQ(loop.Wait({}, Deadline::FromNow(milliseconds(0))), End::kDeadline);
  EXPECT_EQ(owner.stops, 1);
  loop.ReadInputNow();
  EXPECT_EQ(owner.stops, 2);
  loop.SetJobControl(nullptr);
}

// Keys read while job control is acted on (a stop reads what was typed before it; a repaint
// waits for the terminal's room and reads what comes meanwhile) end a key wait at once.
TEST(EventLoopTest, KeysReadWhileActingOnJobControlEndAKeyWait) {
  class ReadingOwner : public JobControl {
   public:
    ReadingOwner(EventLoop& loop, bool nested) : loop_(loop), nested_(nested) {}
    void TakeJobSignals() override {
      if (!loop_.signals().Take(SIGTSTP)) return;
      if (nested_) {
        loop_.Wait({}, Deadline::FromNow(milliseconds(20)));
      } else {
        loop_.ReadInputNow();
      }
    }

   private:
    EventLoop& loop_;
    bool nested_;
  };
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "in a wait inside" : "read at once");
    EventLoop loop;
    loop.signals().HandleStops();
    PipeEnds keys;
    PipeKeyboard keyboard(keys.reader.get());
    loop.Watch(&keyboard);
    ReadingOwner owner(loop, nested);
    loop.SetJobControl(&owner);
    ASSERT_EQ(write(keys.writer.get(), "12", 2), 2);
    loop.signals().RecordStop();
    EXPECT_EQ(loop.Wait({}, Deadline::FromNow(milliseconds(2000)), Wake::kAnyEvent), End::kInput);
    EXPECT_EQ(keyboard.read(), "12");
    loop.SetJobControl(nullptr);
    loop.Watch(nullptr);
  }
}

// SIGINT is the menus' break until a command makes it end the program; one the parent left
// ignored stays ignored.
TEST(EventLoopTest, AnInterruptEndsACommandUnlessTheParentIgnoredIt) {
  {
    EventLoop loop;
    EXPECT_FALSE(loop.signals().interrupts_ignored());
    kill(getpid(), SIGINT);
    EXPECT_FALSE(loop.Termination());
    loop.signals().EndOnInterrupt();
    EXPECT_EQ(loop.Termination(), SIGINT);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGINT, &ignore, &previous);
  {
    EventLoop loop;
    loop.signals().EndOnInterrupt();
    EXPECT_TRUE(loop.signals().interrupts_ignored());
    kill(getpid(), SIGINT);
    EXPECT_EQ(loop.Wait({}, Deadline::FromNow(milliseconds(10))), End::kDeadline);
    EXPECT_FALSE(loop.Termination());
  }
  sigaction(SIGINT, &previous, nullptr);
}

// Inside a marked long call a signal that ends the program ends the process at once, with its
// status; one that came before the mark unwinds instead, and the call is not made.
TEST(EventLoopTest, ALongLibraryCallEndsAtOnceOnASignal) {
  const pid_t child = fork();
  if (child == 0) {
    EventLoop loop;
    const LongLibraryCall call;
    kill(getpid(), SIGHUP);
    // Never reached: the handler ended the process.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);

  EventLoop loop;
  kill(getpid(), SIGTERM);
  bool called = false;
  try {
    const LongLibraryCall call;
    called = true;
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.signal(), SIGTERM);
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace rollbook
