#include "terminal/fd_key_source.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "test_support/signal_sender.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;

constexpr Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }

// A pipe standing for redirected standard input.
class PipeInput {
 public:
  PipeInput() { EXPECT_EQ(pipe(fds_), 0); }
  ~PipeInput() {
    CloseWriter();
    close(fds_[0]);
  }
  int reader() const { return fds_[0]; }
  void Write(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::string Describe(const KeyEvent& event) {
  if (const auto* key = std::get_if<Key>(&event)) {
    return "key " + std::to_string(static_cast<int>(key->code)) + "," + std::to_string(key->byte);
  }
  if (std::holds_alternative<NoKey>(event)) return "no key";
  if (std::holds_alternative<InputClosed>(event)) return "input closed";
  return "terminated " + std::to_string(std::get<Terminated>(event).signal);
}

TEST(FdKeySourceTest, KeysWaitingAreTakenInOrder) {
  EventLoop loop;
  PipeInput input;
  FdKeySource keys(input.reader(), loop);
  keys.StartReading();
  input.Write("7\x1b[D\r");
  EXPECT_EQ(Describe(keys.Wait(milliseconds::zero())), Describe(Char('7')));
  EXPECT_EQ(Describe(keys.Wait(milliseconds::zero())), Describe(Key::Named(KeyCode::kLeft)));
  EXPECT_EQ(Describe(keys.Wait(KeySource::kForever)), Describe(Key::Named(KeyCode::kEnter)));
  EXPECT_EQ(Describe(keys.Wait(milliseconds::zero())), Describe(NoKey{}));
  EXPECT_EQ(Describe(keys.Wait(milliseconds(20))), Describe(NoKey{}));
}

TEST(FdKeySourceTest, LoneEscapeComesWithoutMoreInput) {
  EventLoop loop;
  PipeInput input;
  FdKeySource keys(input.reader(), loop);
  keys.StartReading();
  input.Write("\x1b");
  EXPECT_EQ(Describe(keys.Wait(KeySource::kForever)), Describe(Key::Named(KeyCode::kEscape)));
}

// Bytes are read as they come, also while the program waits for something else (a printer)
// or works between blocks: Esc typed alone and a key after it stay two keys, however late
// the program looks at them; Esc and a key read together are one Alt key.
TEST(FdKeySourceTest, BytesKeepTheMomentTheyWereReadWhileTheProgramDidOtherThings) {
  EventLoop loop;
  PipeInput input;
  FdKeySource keys(input.reader(), loop);
  keys.StartReading();
  input.Write("\x1b");
  // A printer's wait, longer than the Esc delay: the keyboard is read in it.
  loop.Wait({}, Deadline::FromNow(KeyDecoder::kEscapeTimeout * 2));
  input.Write("x");
  // Between two blocks of records.
  keys.CollectInput();
  input.Write("\x1by");
  keys.CollectInput();
  EXPECT_EQ(Describe(keys.Wait(milliseconds::zero())), Describe(Key::Named(KeyCode::kEscape)));
  EXPECT_EQ(Describe(keys.Wait(milliseconds::zero())), Describe(Char('x')));
  const KeyEvent alt_y = keys.Wait(KeySource::kForever);
  ASSERT_TRUE(std::holds_alternative<Key>(alt_y));
  EXPECT_EQ(std::get<Key>(alt_y).code, KeyCode::kExtended) << "Alt+Y";
  EXPECT_EQ(std::get<Key>(alt_y).byte, 21) << "Alt+Y";
}

TEST(FdKeySourceTest, EndOfInputClosesEveryWait) {
  struct Case {
    const char* name;
    milliseconds timeout;
  };
  const Case cases[] = {{"no limit", KeySource::kForever},
                        {"poll", milliseconds::zero()},
                        {"short wait", milliseconds(30)}};
  for (const Case& c : cases) {
    EventLoop loop;
    PipeInput input;
    FdKeySource keys(input.reader(), loop);
    keys.StartReading();
    input.Write("a\x1b");
    input.CloseWriter();
    EXPECT_EQ(Describe(keys.Wait(KeySource::kForever)), Describe(Char('a'))) << c.name;
    // The Esc cut off by the end of input is still a key.
    EXPECT_EQ(Describe(keys.Wait(KeySource::kForever)), Describe(Key::Named(KeyCode::kEscape)))
        << c.name;
    // A poll may see no key once before it sees the end.
    KeyEvent event = keys.Wait(c.timeout);
    if (std::holds_alternative<NoKey>(event)) event = keys.Wait(c.timeout);
    EXPECT_EQ(Describe(event), Describe(InputClosed{})) << c.name;
    EXPECT_EQ(Describe(keys.Wait(c.timeout)), Describe(InputClosed{})) << c.name;
  }
}

TEST(FdKeySourceTest, SignalsEndTheWait) {
  struct Case {
    int signal;
    KeyEvent event;
  };
  const Case cases[] = {{SIGINT, Key::Named(KeyCode::kBreak)},
                        {SIGTERM, Terminated{SIGTERM}},
                        {SIGHUP, Terminated{SIGHUP}},
                        {SIGQUIT, Terminated{SIGQUIT}}};
  for (const Case& c : cases) {
    EventLoop loop;
    PipeInput input;
    FdKeySource keys(input.reader(), loop);
    keys.StartReading();
    const test_support::SignalSender sender(getpid(), c.signal);
    EXPECT_EQ(Describe(keys.Wait(KeySource::kForever)), Describe(c.event)) << c.signal;
  }
}

}  // namespace
}  // namespace rollbook
