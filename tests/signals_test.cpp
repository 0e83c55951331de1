// Signals from outside and a terminal that goes away: wherever the program stands, it ends
// promptly, puts the terminal back, closes what it opened and leaves no process behind.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "piped_program.h"
#include "reliability_support.h"
#include "userfile/record_builder.h"

namespace rollbook {
namespace {

using std::chrono::milliseconds;
using namespace testing;  // NOLINT: the harness and its checks

// Longer than any of these ends may take; the program is expected well within it.
constexpr milliseconds kPrompt{5000};
constexpr int kReportMembers = 3000;

std::string SignalName(int signal) { return sigabbrev_np(signal); }

// Where the program stands when the signal comes.
enum class Place { kPrompt, kPause, kPrinting };

struct Standing {
  const char* name;
  Place place;
};

// Runs the program to `place`, with a named pipe as the printer that the test stops reading
// once the report prints, so that the program stands in the middle of it.
class SignalRun {
 public:
  SignalRun()
      : session_(25, 80, NumberedMembers(kReportMembers), "xterm-256color",
                 {{"ROLLBOOK_PRINTER", "printer.fifo"}}, PrinterPipe()),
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
        // A few hundred lines, then the reader stalls: the program waits on a full pipe.
        ASSERT_TRUE(printer_->ReadAtLeast(20'000)) << printer_->bytes().size();
        break;
    }
  }

  VtermSession& session() { return session_; }
  FifoReader& printer() { return *printer_; }

  // What every end checks once the program is gone.
  void ExpectCleanEnd(Place place) {
    if (place == Place::kPrinting) {
      EXPECT_TRUE(printer_->ReadToEnd(milliseconds(1000))) << "the printer pipe is still open";
    } else {
      EXPECT_EQ(printer_->bytes(), "");
    }
    EXPECT_TRUE(NoProcessLeft()) << "a process of the program is still running";
    EXPECT_TRUE(user_file_ == FileState::Of(session_.directory() / "USERS.DAT"));
  }

 private:
  Launch PrinterPipe() {
    Launch launch;
    launch.prepare = [this](const std::filesystem::path& directory) {
      printer_.emplace(directory / "printer.fifo");
    };
    return launch;
  }

  std::optional<FifoReader> printer_;
  VtermSession session_;
  FileState user_file_;
};

class SignalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AdoptOrphans(); }
};

TEST_F(SignalsTest, TerminatingSignalsEndTheProgramWhereverItStands) {
  const Standing standings[] = {
      {"at the main menu prompt", Place::kPrompt},
      {"during the title pause", Place::kPause},
      {"while a report prints to a stalled printer", Place::kPrinting},
  };
  for (const Standing& standing : standings) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(SignalName(signal) + " " + standing.name);
      SignalRun run;
      run.GoTo(standing.place);
      if (HasFatalFailure()) return;
      run.session().Signal(signal);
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

}  // namespace
}  // namespace rollbook
