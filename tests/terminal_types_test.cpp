// The terminals an operator may sit at: the key strings of each terminal type's own
// description, a serial line's padding, newline mode and flow control, an 8-bit locale, a
// keyboard layout whose letters code page 437 lacks, and keys typed while the printer holds
// the program up.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/end_to_end/reliability_support.h"
#include "test_support/end_to_end/session_steps.h"
#include "test_support/end_to_end/vterm_harness.h"
#include "test_support/fake_console.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

// Last: the terminal description's names are macros that would clash with the names above.
#include <curses.h>
#include <term.h>

namespace rollbook {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

const std::string kMenuPrompt = At(25, "Choose 1-7 >");
const std::string kHitAnyKey = At(27, "< hit any key to continue >");

std::string TwoMembers() {
  return UserFileBytes({RecordBuilder().FirstName("ANNA").LastName("BERG"),
                        RecordBuilder().FirstName("CARL").LastName("DIAZ")});
}

// The key strings of a terminal type, read from its description as the program reads them.
struct DescribedKeys {
  std::string home, end, insert, erase, backspace;
  // The keypad's transmit mode, on and off; empty where the terminal has none.
  std::string keypad_on, keypad_off;
};

// A key the description does not name is sent in its common form.
std::optional<DescribedKeys> KeysOf(const std::string& type) {
  int error = 0;
  if (setupterm(type.c_str(), STDERR_FILENO, &error) != OK) return std::nullopt;
  const auto string = [](const char* name, const char* common) {
    const char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<const char*>(-1) ? std::string(common)
                                                                          : std::string(value);
  };
  DescribedKeys keys{string("khome", "\x1b[H"),  string("kend", "\x1b[F"),
                     string("kich1", "\x1b[2~"), string("kdch1", "\x1b[3~"),
                     string("kbs", "\x7f"),      string("smkx", ""),
                     string("rmkx", "")};
  del_curterm(cur_term);
  return keys;
}

void Quit(VtermSession& session) {
  PressEscape(session);
  session.SendKeys("7\r");
  ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
  ExpectExit(PressKeysUntilExit(session), 0);
  ExpectTerminalRestored(session);
}

// Each terminal type's own Home, End, Insert, Delete and Backspace edit the answer as those
// keys do: the program reads the strings from the description and puts the keypad in the mode
// the description's strings are sent in.
TEST(TerminalTypesTest, EachTerminalsOwnEditingKeysEditTheAnswer) {
  const std::vector<std::string> types = {
      "st-256color",     "rxvt-unicode", "putty",  "linux", "vt220",
      "screen-256color", "ansi",         "cons25", "sun",   "xterm"};
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    const auto keys = KeysOf(type);
    if (!keys) {
      ADD_FAILURE() << "no terminal description " << type << " (package ncurses-term)";
      continue;
    }
    VtermSession session(25, 80, TwoMembers(), type);
    ToMainMenu(session);
    session.SendKeys("1234");
    ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 1234"))) << Framed(session.Text());
    // Home, then Delete takes the 1 away.
    session.SendKeys(keys->home);
    session.Settle();
    EXPECT_EQ(session.Cursor(), std::make_pair(21, 38));
    session.SendKeys(keys->erase);
    EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 234"))) << Framed(session.Text());
    // Insert puts 9 before the 2 instead of over it.
    session.SendKeys(keys->insert);
    session.Settle();
    session.SendKeys("9");
    EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 9234"))) << Framed(session.Text());
    // End, then Backspace takes the 4 away.
    session.SendKeys(keys->end);
    session.Settle();
    EXPECT_EQ(session.Cursor(), std::make_pair(21, 42));
    session.SendKeys(keys->backspace);
    EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 923"))) << Framed(session.Text());
    Quit(session);
    // The keypad was in transmit mode while the program ran, and is out of it at the end.
    const std::string& sent = session.received();
    if (!keys->keypad_on.empty()) {
      const std::size_t on = sent.rfind(keys->keypad_on);
      EXPECT_NE(on, std::string::npos);
      EXPECT_NE(sent.find(keys->keypad_off, on), std::string::npos);
    }
  }
}

// How many times `part` is in `text`.
std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The keypad is put in transmit mode, and an xterm asked to send Alt as Esc and the key, before
// the first key is read: both are on the terminal when the first screen shows. A program
// continued after a stop asks again before it paints again; at the end both are undone, the
// xterm's mode 1036 put back as it was (saved before each set, restored once for each save)
// rather than switched off.
TEST(TerminalTypesTest, KeypadAndAltModesReachTheTerminalBeforeTheFirstKey) {
  constexpr std::string_view kAltAsEscape = "\x1b[?1036h";
  constexpr std::string_view kAltSaved = "\x1b[?1036s";
  constexpr std::string_view kAltRestored = "\x1b[?1036r";
  constexpr std::string_view kAltAsMeta = "\x1b[?1036l";
  for (const std::string type : {"st-256color", "xterm"}) {
    SCOPED_TRACE(type);
    const auto keys = KeysOf(type);
    ASSERT_TRUE(keys && !keys->keypad_on.empty()) << "no keypad mode in " << type;
    VtermSession session(25, 80, TwoMembers(), type);
    ASSERT_TRUE(session.WaitForText("Valid 'USERS.DAT' file found...")) << Framed(session.Text());
    {
      const std::string& sent = session.received();
      const std::size_t first_screen = sent.find("Valid 'USERS.DAT'");
      EXPECT_LT(sent.find(keys->keypad_on), first_screen);
      if (type == "xterm") {
        EXPECT_LT(sent.find(kAltAsEscape), first_screen);
      } else {
        EXPECT_EQ(sent.find(kAltAsEscape), std::string::npos) << "only xterm has mode 1036";
      }
    }
    ToMainMenu(session);
    session.Signal(SIGSTOP);
    session.Settle();
    const std::size_t stopped_at = session.bytes_received();
    session.Signal(SIGCONT);
    session.SendKeys("12");
    ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
    {
      const std::string& sent = session.received();
      const std::size_t again = sent.find(keys->keypad_on, stopped_at);
      EXPECT_NE(again, std::string::npos) << "keypad mode not asked for again";
      EXPECT_LT(again, sent.find("Choose 1-7 > 12", stopped_at));
    }
    Quit(session);
    const std::string& sent = session.received();
    EXPECT_NE(sent.find(keys->keypad_off, sent.rfind(keys->keypad_on)), std::string::npos);
    if (type == "xterm") {
      EXPECT_EQ(sent.find(kAltAsMeta), std::string::npos) << "mode 1036 switched off";
      // A stop from outside (SIGSTOP) left the saved mode on the stack: set again, not saved.
      EXPECT_EQ(CountOf(sent, kAltAsEscape), 2u);
      EXPECT_EQ(CountOf(sent, std::string(kAltSaved) + std::string(kAltAsEscape)), 1u)
          << "the first set right after the save";
      EXPECT_EQ(CountOf(sent, kAltSaved), 1u);
      EXPECT_EQ(CountOf(sent, kAltRestored), 1u);
      EXPECT_LT(sent.rfind(kAltAsEscape), sent.rfind(kAltRestored));
      EXPECT_LT(sent.find(kAltSaved), sent.find(kAltRestored));
    } else {
      EXPECT_EQ(sent.find(kAltSaved), std::string::npos);
      EXPECT_EQ(sent.find(kAltRestored), std::string::npos);
    }
  }
}

// A byte that is no character of the locale's set (a lone E9 from a Latin-1 terminal in a
// UTF-8 locale) is a key: it ends a key wait, and at a prompt it is refused with the bell.
TEST(TerminalTypesTest, AByteThatIsNoCharacterEndsAKeyWaitAndIsRefusedAtAPrompt) {
  VtermSession session(25, 80, TwoMembers());
  ToMainMenu(session);
  session.SendKeys("3\r");
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << Framed(session.Text());
  session.Settle();
  session.SendKeys("\xe9");
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt)) << Framed(session.Text());
  session.Settle();
  const int bells = session.bells();
  session.SendKeys("\xe9");
  EXPECT_TRUE(session.WaitForBell()) << "no bell";
  EXPECT_GT(session.bells(), bells);
  session.SendKeys("1");
  EXPECT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 1"))) << Framed(session.Text());
  Quit(session);
}

// A serial terminal's description pads its strings ("$<5>"): the padding is a delay, never
// text on the screen, at every end of the program.
TEST(TerminalTypesTest, PaddingOfASerialTerminalNeverShowsAsText) {
  struct End {
    const char* name;
    std::function<void(VtermSession&)> make;
    int status;
  };
  const End ends[] = {
      {"quit",
       [](VtermSession& session) {
         session.SendKeys("7\r");
         ASSERT_TRUE(session.WaitForText("Thanks for using Ardolin!")) << Framed(session.Text());
       },
       0},
      {"break stop",
       [](VtermSession& session) {
         session.SendKeys("\x03");
         ASSERT_TRUE(session.WaitForText("Hit any key to return to system"))
             << Framed(session.Text());
       },
       130},
      {"SIGTERM", [](VtermSession& session) { session.Signal(SIGTERM); }, 143},
  };
  for (const End& end : ends) {
    for (const std::string type : {"vt100", "vt102"}) {
      SCOPED_TRACE(std::string(end.name) + " on " + type);
      VtermSession session(25, 80, TwoMembers(), type);
      ToMainMenu(session);
      end.make(session);
      const std::optional<ProgramExit> exit =
          end.status == 143 ? session.WaitForExit() : PressKeysUntilExit(session);
      ASSERT_TRUE(exit.has_value());
      EXPECT_EQ(exit->exited ? exit->code : 128 + exit->signal, end.status);
      const std::size_t padding = session.received().find("$<");
      EXPECT_EQ(padding, std::string::npos)
          << Escaped(session.received().substr(padding < 20 ? 0 : padding - 20, 40));
      EXPECT_EQ(session.Text().find("$<"), std::string::npos) << Framed(session.Text());
    }
  }
}

// A terminal in newline mode sends Enter as CR LF: one key. The key wait after it waits.
TEST(TerminalTypesTest, CarriageReturnWithLineFeedIsOneEnter) {
  VtermSession session(25, 80, TwoMembers());
  ToMainMenu(session);
  session.SendKeys("3\r\n");
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << Framed(session.Text());
  session.Settle(milliseconds(300));
  EXPECT_NE(session.Text().find(kHitAnyKey), std::string::npos)
      << "the line feed ended the key wait" << Framed(session.Text());
  session.SendKeys("\r\n");
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt)) << Framed(session.Text());
  session.Settle();
  EXPECT_EQ(session.Row(21), kMenuPrompt) << Framed(session.Text());
  Quit(session);
}

// Esc before a sequence (urxvt's Alt+Left and Alt+F1) and Esc Tab (the Linux console's
// Shift+Tab) are keys with no editing use: the answer stays; a character code page 437 lacks
// is refused with the bell.
TEST(TerminalTypesTest, AltWithSequencesAndForeignCharactersLeaveTheAnswer) {
  VtermSession session(25, 80, TwoMembers(), "rxvt-unicode");
  ToMainMenu(session);
  session.SendKeys("12");
  ASSERT_TRUE(session.WaitForRow(21, At(25, "Choose 1-7 > 12"))) << Framed(session.Text());
  for (const std::string keys : {"\x1b\x1b[D", "\x1b\x1b[11~", "\x1b\x1bOD", "\x1b\t"}) {
    session.SendKeys(keys);
    session.Settle();
    EXPECT_EQ(session.Row(21), At(25, "Choose 1-7 > 12")) << Escaped(keys);
    EXPECT_EQ(session.Cursor(), std::make_pair(21, 40)) << Escaped(keys);
  }
  const int bells = session.bells();
  session.SendKeys("\xd0\x96");  // Cyrillic Zhe
  ASSERT_TRUE(session.WaitForBell());
  EXPECT_GT(session.bells(), bells);
  session.Settle();
  EXPECT_EQ(session.Row(21), At(25, "Choose 1-7 > 12")) << Framed(session.Text());
  Quit(session);
}

// With a Russian layout every letter key sends a character code page 437 lacks: it still ends
// a key wait, and a pause.
TEST(TerminalTypesTest, LetterOfAnotherAlphabetEndsTheKeyWait) {
  VtermSession session(25, 80, TwoMembers());
  ASSERT_TRUE(session.WaitForText("Valid 'USERS.DAT' file found...")) << Framed(session.Text());
  session.SendKeys("\xd0\xb6");
  ASSERT_TRUE(session.WaitForText("The Replacement For DELVOREX", milliseconds(3000)))
      << Framed(session.Text());
  session.SendKeys("\xd0\xb6");
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt, milliseconds(3000))) << Framed(session.Text());
  session.Settle();
  session.SendKeys("3\r");
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << Framed(session.Text());
  session.Settle();
  session.SendKeys("\xd1\x8f");  // Cyrillic Ya
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt)) << Framed(session.Text());
  session.Settle();
  EXPECT_EQ(session.Text().find("hit any key"), std::string::npos) << Framed(session.Text());
  Quit(session);
}

// A locale of ISO-8859-1, made for the test: a typed é is one byte of that set, taken as code
// page 437's é and shown back in the locale's set.
TEST(TerminalTypesTest, EightBitLocaleReadsItsOwnCharacters) {
  const TempFolder locales;
  const fs::path made = locales.path() / "en_US.ISO-8859-1";
  const std::string command = "localedef -i en_US -f ISO-8859-1 " + made.string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0 || !fs::exists(made)) {
    GTEST_SKIP() << "localedef could not make an ISO-8859-1 locale";
  }
  VtermSession session(25, 80, TwoMembers(), "xterm-256color",
                       {{"LOCPATH", locales.path().string()},
                        {"LANG", "en_US.ISO-8859-1"},
                        {"LC_ALL", "en_US.ISO-8859-1"}});
  ToMainMenu(session);
  session.SendKeys("3\r");
  ASSERT_TRUE(session.WaitForText(kHitAnyKey)) << Framed(session.Text());
  session.Settle();
  session.SendKeys("\xe9");
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt)) << Framed(session.Text());
  session.Settle();
  EXPECT_EQ(session.Text().find("hit any key"), std::string::npos) << Framed(session.Text());
  const std::size_t before = session.received().size();
  session.SendKeys("\xe9");
  session.Settle();
  // The echo is the locale's byte for é, not its UTF-8 form and not nothing.
  EXPECT_NE(session.received().find('\xe9', before), std::string::npos)
      << Escaped(session.received().substr(before));
  EXPECT_EQ(session.received().find("\xc3\xa9", before), std::string::npos);
  Quit(session);
}

// XON/XOFF flow control is the terminal's: a serial line may need it.
TEST(TerminalTypesTest, FlowControlStaysAsTheTerminalHadIt) {
  VtermSession session(25, 80, TwoMembers(), "vt220");
  ToMainMenu(session);
  const termios modes = session.Modes();
  EXPECT_EQ(modes.c_iflag & (IXON | IXOFF), session.initial_modes().c_iflag & (IXON | IXOFF));
  EXPECT_NE(session.initial_modes().c_iflag & IXON, 0u);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "not in the program's own modes";
  Quit(session);
}

// Esc typed alone while a report waits for a slow printer, then a letter: two keys, as the
// pause between them says, though the program reads them only after the printer took the
// report. The letter is typed at the menu prompt after the report.
TEST(TerminalTypesTest, EscapeTypedWhileThePrinterHoldsThePassUpIsEscape) {
  std::optional<FifoReader> printer;
  Launch launch;
  launch.prepare = [&](const fs::path& directory) { printer.emplace(directory / "printer.fifo"); };
  VtermSession session(25, 80, NumberedMembers(3000), "xterm-256color",
                       {{"ROLLBOOK_PRINTER", "printer.fifo"}}, launch);
  StartCompleteList(session);
  // The pipe is full and nobody reads it: the pass waits.
  ASSERT_TRUE(printer->ReadAtLeast(1000)) << printer->bytes().size();
  session.Settle(milliseconds(300));
  session.SendKeys("\x1b");
  session.Settle(milliseconds(200));
  session.SendKeys("x");
  session.Settle(milliseconds(200));
  // The printer takes the rest; the report menu comes back.
  const auto deadline = std::chrono::steady_clock::now() + VtermSession::kPatience;
  while (session.Row(23).find("Choose 1-13 >") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    printer->ReadAtLeast(printer->bytes().size() + 1, milliseconds(20));
    session.WaitForText("Choose 1-13 >", milliseconds(5));
  }
  while (printer->ReadAtLeast(printer->bytes().size() + 1, milliseconds(200))) {
  }
  ASSERT_TRUE(session.WaitForRow(23, At(17, "Choose 1-13 > x"))) << Framed(session.Text());
  EXPECT_NE(printer->bytes().find(NumberedMemberLine(3000)), std::string::npos);
  PressEscape(session);
  session.SendKeys("13\r");
  ASSERT_TRUE(session.WaitForRow(21, kMenuPrompt)) << Framed(session.Text());
  Quit(session);
}

}  // namespace
}  // namespace rollbook
