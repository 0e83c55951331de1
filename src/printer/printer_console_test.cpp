// A printer failure in the middle of a print statement, through the whole console.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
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
  console.PrintText("A report line", Ending::kKeepLine);
  std::string message;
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

TEST(PrinterConsoleTest, EachPrinterLineIsInTheFileWhenItIsPrinted) {
  test_support::TempFolder dir;
  test_support::FakeClock clock;
  test_support::ScriptedKeys keys(clock);
  test_support::NoDisplay display;
  const std::string path = dir / "printer.txt";
  const auto printer = MakePrinterOpener(path);
  Console console(display, keys, clock, *printer, /*interactive=*/false);

  console.ToPrinter();
  console.PrintText("First");
  EXPECT_EQ(test_support::FileText(path), "First\r\n");
  console.ToPrinter();
  console.PrintText("Open", Ending::kKeepLine);
  console.EndStatement();
  EXPECT_EQ(test_support::FileText(path), "First\r\nOpen");
}

}  // namespace
}  // namespace rollbook
