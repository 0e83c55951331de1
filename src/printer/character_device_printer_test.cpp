/*
 * Prints to /dev/full and to a pseudo-terminal standing in for a printer, and checks the bytes
 * that arrive or the Failure message that comes back.
 */
#include "printer/character_device_printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "printer/make_printer_opener.h"
#include "test_support/printer_files.h"
#include "test_support/pseudo_terminal.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::ManyLines;
using test_support::PrintThrough;
using test_support::PseudoTerminal;
using test_support::ShortTimeout;

TEST(CharacterDevicePrinterTest, FullDeviceIsOutOfPaper) {
  auto device = MakePrinterOpener("/dev/full")->Open();
  EXPECT_EQ(FailureOf([&] { device->Write("A\r\n"); }), "Out of paper");
}

TEST(CharacterDevicePrinterTest, BytesReachADeviceThatIsReadExactly) {
  const PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready() && terminal.MakeRaw());
  // The length of 4 keeps the leading null byte, at which a plain literal would end. Raw mode
  // keeps the terminal from altering control bytes such as the newline.
  const std::string bytes = ManyLines() + std::string("\0\x1a\f\n", 4);
  std::string received;
  // Reads while the main thread prints; with nobody reading, the write would time out as in the
  // next test.
  std::thread reader([&] { received = terminal.ReadMaster(bytes.size()); });
  PrintThrough(terminal.slave_path(), bytes, ShortTimeout());
  reader.join();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST(CharacterDevicePrinterTest, DeviceThatTakesNothingTimesOut) {
  const PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ready() && terminal.MakeRaw());
  EXPECT_EQ(FailureOf([&] { PrintThrough(terminal.slave_path(), ManyLines(), ShortTimeout()); }),
            "Device timeout");
}

}  // namespace
}  // namespace rollbook
