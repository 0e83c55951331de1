/*
 * Checks how settings are sorted into kind and target, how they are named for the operator, and
 * that an opener made without further options refuses standard output. The first test works on
 * text alone; the second goes through MakePrinterOpener.
 */
#include "printer/printer_setting.h"

#include <gtest/gtest.h>

#include <string>

#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using Kind = PrinterSetting::Kind;

TEST(PrinterSettingTest, ASettingIsReadOnceIntoItsKindAndTarget) {
  struct Case {
    std::string text;
    Kind kind;
    std::string target;
    std::string name;
  };
  // The target keeps the raw bytes and only the name is escaped: in the last case ESC becomes \e,
  // the tab \t, 0x7F, which has no short form, \x7F, and the backslash is doubled.
  const Case cases[] = {
      {"", Kind::kPath, "PRINTER.TXT", "./PRINTER.TXT"},
      {"/dev/usb/lp0", Kind::kPath, "/dev/usb/lp0", "/dev/usb/lp0"},
      {"-", Kind::kStandardOutput, "", "standard output"},
      {"/dev/stdout", Kind::kStandardOutput, "", "standard output"},
      {"/dev/fd/1", Kind::kStandardOutput, "", "standard output"},
      {"./-", Kind::kPath, "./-", "./-"},  // a file named "-" spelled as a path
      {"lp:", Kind::kTextQueue, "", "lp:"},
      {"lp:office", Kind::kTextQueue, "office", "lp:office"},
      {"lp-raw:labels", Kind::kRawQueue, "labels", "lp-raw:labels"},
      {"lp:a\nb\r", Kind::kTextQueue, "a\nb\r", "lp:a\\nb\\r"},
      {"out\x1b[2J\t\x7f\\.prn", Kind::kPath, "out\x1b[2J\t\x7f\\.prn",
       "out\\e[2J\\t\\x7F\\\\.prn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrinterSetting setting = ReadPrinterSetting(c.text);
    EXPECT_EQ(setting.kind, c.kind);
    EXPECT_EQ(setting.target, c.target);
    EXPECT_EQ(DestinationName(setting), c.name);
  }
}

// The menus' standard output is their screen: only a command may print to it.
TEST(PrinterSettingTest, StandardOutputIsForCommandsOnly) {
  for (const char* setting : {"-", "/dev/stdout", "/dev/fd/1"}) {
    // Making the opener and opening it both happen inside the lambda, so the refusal may come from
    // either step.
    EXPECT_EQ(test_support::FailureOf([&] { MakePrinterOpener(setting)->Open(); }),
              "Device unavailable")
        << setting;
  }
}

}  // namespace
}  // namespace rollbook
