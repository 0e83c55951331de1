/*
 * Tests of when gathered bytes go out, using a block size of 10 where the limits matter. The
 * printer behind keeps its bytes in memory and counts writes, so the checks see both the order of
 * the bytes and how they were cut into blocks.
 */
#include "printer/gathering_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/fake_console.h"
#include "test_support/printer_files.h"

namespace rollbook {
namespace {

using test_support::FailureOf;
using test_support::MemoryPrinterOpener;

TEST(GatheringPrinterTest, BlocksEndWhereWritesEndedAndGoOutWhenFullOnFlushAndAtTheRunsEnd) {
  MemoryPrinterOpener memory;
  GatheringPrinter printer(memory.Open(), 10);
  // Twice 4 is less than 10, so even the first write into the empty buffer is gathered.
  printer.Write("abcd");
  printer.Write("efgh");
  EXPECT_EQ(memory.writes(), 0) << "gathered";
  printer.Write("ijk");  // would make 11: the first two go out first
  EXPECT_EQ(memory.bytes(), "abcdefgh");
  EXPECT_EQ(memory.writes(), 1);
  // The waiting 3 bytes and these 10 do not fit together, so two writes follow, in the order
  // printed.
  printer.Write(std::string(10, 'L'));  // a block of its own, after what waited
  EXPECT_EQ(memory.bytes(), "abcdefghijk" + std::string(10, 'L'));
  EXPECT_EQ(memory.writes(), 3);
  printer.Write("m");
  printer.Flush();
  printer.Flush();  // nothing waits: no write
  EXPECT_EQ(memory.writes(), 4);
  printer.Write("n");
  // Sends the waiting "n" first: 11 + 10 + 1 + 1 bytes make the 23 at which the name arrives.
  printer.BeginRun("Next");
  EXPECT_EQ(memory.run_names(), (std::vector<MemoryPrinterOpener::RunName>{{"Next", 23}}))
      << "the bytes before a run's name belong to the run before";
  printer.Write("o");
  printer.EndRun();
  EXPECT_EQ(memory.bytes(), "abcdefghijk" + std::string(10, 'L') + "mno");
  EXPECT_EQ(memory.runs_ended(), 1);
}

TEST(GatheringPrinterTest, HalfABlockHandedOverWhileNothingWaitsIsWrittenAsItIs) {
  MemoryPrinterOpener memory;
  GatheringPrinter printer(memory.Open(), 10);
  EXPECT_EQ(printer.BlockSize(), 10u);
  printer.Write("abcde");
  EXPECT_EQ(memory.writes(), 1) << "a block gathered by the caller";
  printer.Write("fgh");
  // 3 + 5 is within 10, so nothing is flushed and the order is kept.
  printer.Write("ijklm");  // something waits: gathered behind it
  EXPECT_EQ(memory.writes(), 1);
  printer.Flush();
  EXPECT_EQ(memory.bytes(), "abcdefghijklm");
  EXPECT_EQ(memory.writes(), 2);
}

TEST(GatheringPrinterTest, ARefusedBlockIsNotSentAgain) {
  MemoryPrinterOpener memory;
  memory.FailAfter(5, "Device fault");
  GatheringPrinter printer(memory.Open(), 64);
  printer.Write("line 1\r\n");
  printer.Write("line 2\r\n");
  EXPECT_EQ(FailureOf([&] { printer.Flush(); }), "Device fault");
  EXPECT_EQ(memory.bytes(), "line ") << "the longest prefix that fits";
  // The buffer was emptied although the write threw, so this finds nothing to send.
  printer.Flush();
  EXPECT_EQ(memory.writes(), 1);
}

}  // namespace
}  // namespace rollbook
