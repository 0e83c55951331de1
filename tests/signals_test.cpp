// Signals from outside and a terminal that goes away: wherever the program stands, it ends
// promptly, puts the terminal back, closes what it opened and leaves no process behind.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "test_support/end_to_end/piped_program.h"
#include "test_support/end_to_end/reliability_support.h"
#include "test_support/pseudo_terminal.h"
#include "test_support/temp_folder.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using namespace test_support;  // NOLINT: the harness and its checks

// Longer than any of these ends may take; the program is expected well within it.
constexpr milliseconds kPrompt{5000};
constexpr int kReportMembers = 3000;

std::string SignalName(int signal) { return sigabbrev_np(signal); }

// Where the program stands when the signal comes.
enum class Place { kPrompt, kPause, kPrinting };

// Where the printer bytes go: a named pipe the test reads, the print spooler's `lp` (here a
// stand-in that copies its input into that pipe), or a printer device that takes nothing.
enum class Printer { kPipe, kSpooler, kDevice };

struct Standing {
  const char* name;
  Place place;
  Printer printer;
};

// The program with a named pipe for its printer that the test reads only when it says, so
// that a report can be held up in the middle.
class SignalRun {
 public:
  explicit SignalRun(Printer printer = Printer::kPipe)
      : session_(25, 80, NumberedMembers(kReportMembers), "xterm-256color", PrinterSetting(printer),
                 PrinterPipe(printer)),
        printer_kind_(printer),
        user_file_(FileState::Of(session_.directory() / "USERS.DAT")) {}

  void GoTo(Place place) {
    switch (place) {
      case Place::kPrompt:
        ToMainMenu(session_);
        break;
      case Place::kPause:
        ASSERT_TRUE(session_.WaitForText("Valid 'USERS.DAT' file found..."))
            << Framed(session_.Text());
        session_.SendKeys("\r");
        ASSERT_TRUE(session_.WaitForText("The Replacement For DELVOREX"))
            << Framed(session_.Text());
        break;
      case Place::kPrinting:
        StartCompleteList(session_);
        if (printer_kind_ == Printer::kDevice) {
          // The device holds far less than the report: it stays in the middle.
          std::this_thread::sleep_for(milliseconds(300));
          break;
        }
        // A few hundred lines, then the reader stalls: the program waits on a full pipe.
        ASSERT_TRUE(printer_->ReadAtLeast(20'000)) << printer_->bytes().size();
        break;
    }
  }

  VtermSession& session() { return session_; }
  FifoReader& printer() { return *printer_; }

  // What every end checks once the program is gone: the printer closed (nothing printed
  // unless a report ran), no process left, the user file as it was.
  void ExpectCleanEnd(Place place) {
    if (printer_kind_ == Printer::kDevice) {
      EXPECT_EQ(printer_->bytes(), "");
    } else if (place == Place::kPrinting) {
      EXPECT_TRUE(printer_->ReadToEnd(milliseconds(1000))) << "the printer pipe is still open";
      EXPECT_TRUE(printer_->bytes().starts_with("Ardolin RollbookManager"));
    } else {
      EXPECT_EQ(printer_->bytes(), "");
    }
    EXPECT_TRUE(NoProcessLeft()) << "a process of the program is still running";
    EXPECT_TRUE(user_file_ == FileState::Of(session_.directory() / "USERS.DAT"));
  }

 private:
  Environment PrinterSetting(Printer printer) const {
    if (printer == Printer::kPipe) return {{"ROLLBOOK_PRINTER", "printer.fifo"}};
    if (printer == Printer::kDevice) return {{"ROLLBOOK_PRINTER", device_.slave_path()}};
    const char* path = std::getenv("PATH");
    return {{"ROLLBOOK_PRINTER", "lp:"},
            {"PATH", spooler_bin_.path().string() + ":" + (path ? path : "")}};
  }

  Launch PrinterPipe(Printer printer) {
    Launch launch;
    launch.prepare = [this, printer](const std::filesystem::path& directory) {
      printer_.emplace(directory / "printer.fifo");
      if (printer == Printer::kSpooler) {
        const auto lp = spooler_bin_ / "lp";
        std::ofstream(lp) << "#!/bin/sh\nexec cat > '" << (directory / "printer.fifo").string()
                          << "'\n";
        std::filesystem::permissions(lp, std::filesystem::perms::owner_all);
      }
    };
    return launch;
  }

  PseudoTerminal device_;  // its slave: a printer device that is never read
  // Where the stand-in `lp` is; the program takes it from an absolute folder of PATH only.
  TempFolder spooler_bin_;
  std::optional<FifoReader> printer_;
  VtermSession session_;
  Printer printer_kind_;
  FileState user_file_;
};

class SignalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AdoptOrphans(); }
};

TEST_F(SignalsTest, TerminatingSignalsEndTheProgramWhereverItStands) {
  const Standing standings[] = {
      {"at the main menu prompt", Place::kPrompt, Printer::kPipe},
      {"during the title pause", Place::kPause, Printer::kPipe},
      {"while a report prints to a stalled printer", Place::kPrinting, Printer::kPipe},
      {"while a report prints to the spooler", Place::kPrinting, Printer::kSpooler},
      {"while a report prints to a device that takes nothing", Place::kPrinting, Printer::kDevice},
  };
  for (const Standing& standing : standings) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
      SCOPED_TRACE(SignalName(signal) + " " + standing.name);
      SignalRun run(standing.printer);
      run.GoTo(standing.place);
      if (HasFatalFailure()) return;
      run.session().Signal(signal);
      // The spooler is waited for: it must be let finish what it was given.
      if (standing.printer == Printer::kSpooler) {
        EXPECT_TRUE(run.printer().ReadToEnd(kPrompt)) << "the spooler's input was not closed";
      }
      ExpectExit(run.session().WaitForExit(kPrompt), 128 + signal);
      ExpectTerminalRestored(run.session());
      // The pause did not run out into the main menu.
      if (standing.place == Place::kPause) {
        EXPECT_EQ(run.session().Text().find("Choose 1-7"), std::string::npos)
            << Framed(run.session().Text());
      }
      run.ExpectCleanEnd(standing.place);
    }
  }
}

TEST_F(SignalsTest, TerminalThatGoesAwayEndsTheProgram) {
  for (const Place place : {Place::kPrompt, Place::kPrinting}) {
    SCOPED_TRACE(place == Place::kPrompt ? "at the main menu" : "while a report prints");
    SignalRun run;
    run.GoTo(place);
    if (HasFatalFailure()) return;
    run.session().HangUp();
    const auto end = run.session().WaitForExit(kPrompt);
    ASSERT_TRUE(end.has_value()) << "the program did not end";
    EXPECT_TRUE(end->exited) << "killed by signal " << end->signal;
    // Also when the end of the input is seen before the hang-up signal.
    EXPECT_EQ(end->code, 128 + SIGHUP);
    run.ExpectCleanEnd(place);
  }
}

// A screen with something typed at its prompt, as it stands before the size signal.
struct ScreenAt {
  const char* name;
  std::string keys_to_it;         // from the main menu
  std::string prompt;             // the prompt that waits, as it shows
  std::string typed;              // typed at it before the signal
  std::string shows_after_enter;  // shows only if the typed answer was kept
};

TEST_F(SignalsTest, SizeSignalRedrawsEveryScreenAsItWas) {
  const ScreenAt screens[] = {
      {"main menu", "", "Choose 1-7 >", "7", "Thanks for using Ardolin!"},
      {"report menu", "1\r", "Choose 1-13 >", "13", "Choose 1-7 >"},
      {"a report prompt", "1\r3\r", "Enter First 3 Characters of City to Search >", "0",
       "Choose 1-13 >"},
      {"labels menu", "2\r", "Choose 1-3 >", "3", "Choose 1-7 >"},
      {"an information screen", "3\r", "< hit any key to continue >", "", "Choose 1-7 >"},
  };
  for (const ScreenAt& screen : screens) {
    SCOPED_TRACE(screen.name);
    SignalRun run;
    VtermSession& session = run.session();
    ToMainMenu(session);
    session.SendKeys(screen.keys_to_it);
    ASSERT_TRUE(session.WaitForText(screen.prompt)) << Framed(session.Text());
    session.SendKeys(screen.typed);
    const std::string typed_line =
        screen.typed.empty() ? screen.prompt : screen.prompt + " " + screen.typed;
    ASSERT_TRUE(session.WaitForText(typed_line)) << Framed(session.Text());
    session.Settle();
    const std::string before = session.Text();
    const auto cursor = session.Cursor();

    // The signal alone, then a window made too narrow (the program shows a notice in its
    // place) and wide again.
    session.Signal(SIGWINCH);
    session.Settle(milliseconds(200));
    EXPECT_EQ(session.Text(), before) << Framed(session.Text());
    EXPECT_EQ(session.Cursor(), cursor);
    session.Resize(25, 60);
    session.Settle(milliseconds(200));
    session.Resize(25, 80);
    session.Settle(milliseconds(200));
    EXPECT_EQ(session.Text(), before) << Framed(session.Text());
    EXPECT_EQ(session.Cursor(), cursor);

    // The answer typed so far is still the answer.
    session.SendKeys("\r");
    EXPECT_TRUE(session.WaitForText(screen.shows_after_enter)) << Framed(session.Text());
  }
}

TEST_F(SignalsTest, InterruptWithRedirectedInputIsTheBreakStop) {
  PipedProgram program(NumberedMembers(2));
  ASSERT_TRUE(program.WaitForLine(At(28, "Records Available :  2"))) << program.output();
  program.Send("\r");
  ASSERT_TRUE(program.WaitForLine(At(27, "The Replacement For DELVOREX"))) << program.output();
  program.Send("\r");
  ASSERT_TRUE(program.WaitForLine(At(15, "GAP is a registered trademark of GAP Development Co.")))
      << program.output();
  program.Send("4");
  std::this_thread::sleep_for(milliseconds(100));
  program.Signal(SIGINT);
  const auto end = program.WaitForExit(kPrompt);
  ASSERT_TRUE(end.has_value()) << "the program did not end";
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 130);
  EXPECT_TRUE(program.output().ends_with(At(25, "Choose 1-7 > 4*Break*") + "\n"))
      << program.output();
  EXPECT_EQ(program.output().find("Hit any key"), std::string::npos);
  EXPECT_TRUE(NoProcessLeft());
}

}  // namespace
}  // namespace rollbook
