// The printer through the whole console: a failure in the middle of a print statement, and when
// the gathered lines go out.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "printer/gathering_printer.h"
#include "printer/make_printer_opener.h"
#include "test_support/fake_console.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

TEST(PrinterConsoleTest, PrinterFailureDuringAPrintStatementStopsWithItsMessage) {
  test_support::FakeClock clock;
  test_support::ScriptedKeys keys(clock);
  test_support::NoDisplay display;
  const auto printer = MakePrinterOpener("/dev/full");
  Console console(display, keys, clock, *printer, /*interactive=*/false);

  console.ToPrinter();
  // kKeepLine leaves the line open, so the failure is due at the next PrintText; one thrown here,
  // outside the try, would fail the test.
  console.PrintText("A report line", Ending::kKeepLine);
  std::string message;
  // The message stays empty when nothing is thrown, so the comparison below also catches a lost
  // failure.
  try {
    console.PrintText(" ends here");
  } catch (const Failure& failure) {
    message = failure.message();
    EXPECT_THROW(console.FatalStop(failure), ProgramEnd);
  }
  EXPECT_EQ(message, "Out of paper");
  EXPECT_NE(console.screen().Render().find("Out of paper in module ROLMAN   at address "),
            std::string::npos)
      << console.screen().Render();
}

TEST(PrinterConsoleTest, PrinterLinesReachTheFileBeforeAKeyIsAwaitedAndAtTheRunsEnd) {
  test_support::TempFolder dir;
  test_support::FakeClock clock;
  test_support::ScriptedKeys keys(clock);
  test_support::NoDisplay display;
  const std::string path = dir / "printer.txt";
  const auto printer = MakePrinterOpener(path);
  Console console(display, keys, clock, *printer, /*interactive=*/false);

  console.BeginPrinterRun("Run");
  console.ToPrinter();
  console.PrintText("First");
  EXPECT_EQ(test_support::FileText(path), "") << "gathered";
  console.Pause(1);
  EXPECT_EQ(test_support::FileText(path), "First\r\n");
  console.ToPrinter();
  // This text gets no line end: EndStatement adds none, and closing the run still sends the four
  // bytes that were gathered.
  console.PrintText("Open", Ending::kKeepLine);
  console.EndStatement();
  console.EndPrinterRun();
  EXPECT_EQ(test_support::FileText(path), "First\r\nOpen");
}

// Gathers into blocks as the file printer does, before the printer in memory.
class GatheringMemoryOpener : public PrinterOpener {
 public:
  // The gathering printer stands between the console and the memory connection, so `memory` counts
  // the blocks that reach it, not the console's single writes.
  std::unique_ptr<PrinterConnection> Open() override {
    return std::make_unique<GatheringPrinter>(memory.Open(), kMostGathered);
  }
  // Public, so that a test can set the point of failure before the run and read the bytes after
  // it.
  test_support::MemoryPrinterOpener memory;
};

TEST(PrinterConsoleTest, AStopSendsTheGatheredLinesFirstAndTheirFailureIsTheOneShown) {
  struct Case {
    std::size_t room;  // what the printer takes before it fails
    std::string stop;
  };
  const Case cases[] = {{1000, "Disk-media error"}, {7, "Device fault"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    test_support::FakeClock clock;
    test_support::ScriptedKeys keys(clock);
    test_support::NoDisplay display;
    GatheringMemoryOpener printer;
    printer.memory.FailAfter(c.room, "Device fault");
    Console console(display, keys, clock, printer, /*interactive=*/false);
    console.ToPrinter();
    console.PrintText("Line 1");
    console.ToPrinter();
    console.PrintText("Line 2");
    EXPECT_EQ(printer.memory.writes(), 0);
    EXPECT_THROW(console.FatalStop(Failure("Disk-media error")), ProgramEnd);
    // substr clips at the end of the text, so a room of 1000 expects all 16 bytes.
    EXPECT_EQ(printer.memory.bytes(), std::string("Line 1\r\nLine 2\r\n").substr(0, c.room));
    EXPECT_NE(console.screen().Render().find(c.stop + " in module ROLMAN"), std::string::npos)
        << console.screen().Render();
  }
}

}  // namespace
}  // namespace rollbook
