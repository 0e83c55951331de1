/*
 * Checks which bytes the printer channel hands to its connection, in how many writes, and which
 * column it is left at. A MemoryPrinterOpener stands in for the device: it records the bytes,
 * opens, writes and ended runs, and a test can give it a block size or a pending stop. Bytes go in
 * through PrintItem, Put or PutAll and gather in the channel until a line end, Flush, SendWaiting
 * or EndRun moves them on, so a test has to finish a statement before it looks at what arrived.
 * The channel keeps a reference to the opener, which is why the opener is declared first and
 * outlives it.
 */
#include "printer_channel/printer_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "test_support/fake_console.h"

namespace rollbook {
namespace {

using test_support::Escaped;
using test_support::MemoryPrinterOpener;

// Printer bytes for the given items, each printed with the fit rule.
std::string Printed(const std::vector<std::pair<std::string, Ending>>& items) {
  MemoryPrinterOpener memory;
  PrinterChannel printer(memory);
  for (const auto& [text, ending] : items) PrintItem(printer, text, ending);
  // A last item that keeps its line open is still an unfinished statement in the channel; without
  // the Flush its bytes would be missing from the result.
  printer.Flush();
  return memory.bytes();
}

TEST(PrinterChannel, LineEndsAndAutomaticLineEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Ending>> items;
    std::string bytes;
  };
  const std::string s69(69, 'a');
  const std::string s64(64, 'a');
  // The lengths sit on both sides of column 80: 64 + 16 = 80 stays on the line, 64 + 17 = 81 does
  // not. Put ends the line itself when the 80th printable byte arrives, so an item that fills the
  // line and then asks for a new one gives CR LF twice. In the last case 6 + 3 = 9 columns are
  // taken, and 75 more would make 84.
  const Case cases[] = {
      {"line end is CR LF", {{"ab", Ending::kNewLine}}, "ab\r\n"},
      {"80 printable characters get an automatic line end and then their own",
       {{s69, Ending::kKeepLine}, {std::string(11, 'b'), Ending::kNewLine}},
       s69 + std::string(11, 'b') + "\r\n\r\n"},
      {"16 more fit after 64",
       {{s64, Ending::kKeepLine}, {std::string(16, 'b'), Ending::kNewLine}},
       s64 + std::string(16, 'b') + "\r\n\r\n"},
      {"17 more start a new line",
       {{s64, Ending::kKeepLine}, {std::string(17, 'b'), Ending::kNewLine}},
       s64 + "\r\n" + std::string(17, 'b') + "\r\n"},
      {"zero bytes are sent but do not advance the column",
       {{std::string(79, 'a') + std::string(1, '\0') + "b", Ending::kNewLine}},
       std::string(79, 'a') + std::string(1, '\0') + "b\r\n\r\n"},
      {"a long item is split by the automatic line end",
       {{std::string(85, 'c'), Ending::kNewLine}},
       std::string(80, 'c') + "\r\n" + std::string(5, 'c') + "\r\n"},
      {"an open line continues in the next statement, subject to the fit rule",
       {{"Title ", Ending::kKeepLine},
        {" 5 ", Ending::kKeepLine},
        {std::string(75, 'x'), Ending::kNewLine}},
       "Title  5 \r\n" + std::string(75, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(Printed(c.items)), Escaped(c.bytes)) << c.name;
  }
}

TEST(PrinterChannel, ControlBytesAndTheColumn) {
  MemoryPrinterOpener memory;
  PrinterChannel printer(memory);
  struct Case {
    std::string bytes;
    int column;
  };
  // The cases share one channel, so each starts at the column the one before it left and their
  // order matters: 3, then 0, then 2 back to 1, then down to 0, where further backspaces change
  // nothing. The explicit length 3 keeps the zero byte in the string.
  const Case cases[] = {
      {"abc", 3}, {"\r", 0}, {"ab\b", 1}, {"\b\b\b", 0}, {std::string("x\0\x1b", 3), 1},
  };
  for (const Case& c : cases) {
    for (const char b : c.bytes) printer.Put(static_cast<std::uint8_t>(b));
    EXPECT_EQ(printer.CharactersOnLine(), c.column) << Escaped(c.bytes);
  }
}

// PutAll takes runs of printable bytes in one piece: it must leave the same bytes, column and
// writes as putting the bytes one at a time, wherever on the line the run starts or ends.
TEST(PrinterChannel, PutAllActsAsPuttingEachByte) {
  struct Case {
    const char* name;
    int start_column;
    std::string bytes;
  };
  // PutInRuns takes a run up to column 79 and leaves the 80th byte to Put, which ends the line.
  // From column 75, "abcd" goes in one piece, "e" ends the line and "fgh" leaves column 3. From
  // column 3, 170 bytes fill 77 and 80 columns and leave 13. The split literal keeps "def" from
  // being read as more hex digits of \x1b, and the length 20 carries the string past its zero
  // byte.
  const Case cases[] = {
      {"a short run", 0, "abc"},
      {"a run that fills the line exactly", 0, std::string(80, 'a')},
      {"a run one short of the line", 1, std::string(78, 'a')},
      {"a run that reaches the end from the middle", 75, "abcdefgh"},
      {"a run longer than two lines", 3, std::string(170, 'b')},
      {"control bytes inside a run", 70,
       std::string("abc\0\x1b"
                   "defgh\rij\b\bklmnopq",
                   20)},
      {"carriage return at column 79", 79, "\rxyz"},
      {"bytes of 128 and above are printable", 78, "\xc9\xcd\xbb"},
      {"a control byte among bytes of 128 and above", 0,
       std::string(21, '\xff') + "\x1f" + std::string(17, '\x80') + " " + std::string(9, 'z')},
      {"a control byte late in a long run", 2,
       std::string(61, '~') + "\x01" + std::string(30, 'q')},
      {"nothing", 40, ""},
  };
  for (const Case& c : cases) {
    MemoryPrinterOpener one_by_one;
    MemoryPrinterOpener in_runs;
    PrinterChannel each(one_by_one);
    PrinterChannel runs(in_runs);
    // The dots also open the connection, which the one-piece path of PutAll requires; the cases
    // that start at column 0 go through PutInRuns instead.
    for (int at = 0; at < c.start_column; ++at) {
      each.Put('.');
      runs.Put('.');
    }
    for (const char b : c.bytes) each.Put(static_cast<std::uint8_t>(b));
    runs.PutAll(c.bytes);
    each.Flush();
    runs.Flush();
    EXPECT_EQ(Escaped(in_runs.bytes()), Escaped(one_by_one.bytes())) << c.name;
    EXPECT_EQ(runs.CharactersOnLine(), each.CharactersOnLine()) << c.name;
    // Equal bytes could still have been handed over at different moments; the number of writes
    // shows that the lines ended at the same points.
    EXPECT_EQ(in_runs.writes(), one_by_one.writes()) << c.name;
  }
}

// The one-piece path of a short item must find a control byte wherever it lies.
TEST(PrinterChannel, PutAllFindsAControlByteAtAnyPlaceOfAShortItem) {
  // Sizes below 8 are checked byte by byte, larger ones in words of eight whose last may overlap:
  // at size 13 the words cover bytes 0 to 7 and 5 to 12.
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string item(size, 'a');
      item[at] = '\r';
      MemoryPrinterOpener memory;
      PrinterChannel printer(memory);
      // Opens the connection and moves to column 5, so that the item reaches the one-piece path. A
      // missed carriage return would leave column 5 + size.
      printer.PutAll("12345");
      printer.PutAll(item);
      EXPECT_EQ(printer.CharactersOnLine(), static_cast<int>(size - at - 1))
          << "size " << size << ", carriage return at " << at;
    }
  }
}

TEST(PrinterChannel, OpensOnFirstByteAndSendsEachLineAsItEnds) {
  MemoryPrinterOpener memory;
  PrinterChannel printer(memory);
  EXPECT_EQ(memory.opens(), 0);
  PrintItem(printer, "one", Ending::kNewLine);
  EXPECT_EQ(memory.opens(), 1);
  EXPECT_EQ(memory.bytes(), "one\r\n") << "a line reaches the device when it ends";
  PrintItem(printer, "two", Ending::kNewLine);
  EXPECT_EQ(memory.opens(), 1) << "the channel stays open";
  EXPECT_EQ(memory.writes(), 2);
}

// "member 1" to "member N", each a line of 10 bytes with its CR LF.
void PrintMembers(PrinterChannel& printer, int first, int last) {
  for (int member = first; member <= last; ++member) {
    // The remainder keeps the number to one digit and the line to 10 bytes: member 10 prints as
    // "member 0" and member 12 as "member 2".
    PrintItem(printer, "member " + std::to_string(member % 10), Ending::kNewLine);
  }
}

TEST(PrinterChannel, ADeviceThatTakesBlocksGetsWholeLinesOnceABlockIsFull) {
  MemoryPrinterOpener memory;
  // Set before the first byte, as the channel asks for the block size once, when it opens. A size
  // of up to 1024 is used whole, so the tenth line of 10 bytes triggers the write.
  memory.set_block_size(100);
  PrinterChannel printer(memory);
  PrintMembers(printer, 1, 9);
  EXPECT_EQ(memory.writes(), 0) << "90 bytes: no block yet";
  PrintMembers(printer, 10, 10);
  EXPECT_EQ(memory.writes(), 1);
  EXPECT_EQ(memory.bytes().size(), 100u);
  PrintMembers(printer, 11, 12);
  PrintItem(printer, "open", Ending::kKeepLine);
  printer.SendWaiting();
  EXPECT_EQ(memory.bytes().size(), 120u) << "the finished lines go, the open statement stays";
  EXPECT_EQ(memory.writes(), 2);
  printer.Flush();  // the statement ends with its line open
  printer.SendWaiting();
  EXPECT_TRUE(memory.bytes().ends_with("member 2\r\nopen")) << Escaped(memory.bytes());
  PrintItem(printer, "ed", Ending::kNewLine);
  printer.EndRun();
  EXPECT_TRUE(memory.bytes().ends_with("member 2\r\nopened\r\n")) << Escaped(memory.bytes());
  EXPECT_EQ(memory.runs_ended(), 1);
}

TEST(PrinterChannel, AStopSendsTheLinesFinishedBeforeItAndEndsTheProgram) {
  // With 0 the three lines have already gone and the stop makes an empty write, in which the
  // connection ends the program; with 1000 that same write carries all 30 bytes.
  for (const std::size_t block : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE(block);
    MemoryPrinterOpener memory;
    memory.set_block_size(block);
    PrinterChannel printer(memory);
    PrintMembers(printer, 1, 3);
    memory.StopPending();
    try {
      PrintMembers(printer, 4, 4);
      ADD_FAILURE() << "the line after the stop was taken";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason(), EndReason::kSignal);
    }
    EXPECT_EQ(memory.bytes(), "member 1\r\nmember 2\r\nmember 3\r\n")
        << "the line finished after the stop is not sent";
  }
}

TEST(PrinterChannel, AfterTheCloseNothingIsOpenedOrSent) {
  struct Case {
    const char* name;
    bool opened_before;
  };
  for (const Case c : {Case{"open", true}, Case{"never opened", false}}) {
    MemoryPrinterOpener memory;
    PrinterChannel printer(memory);
    if (c.opened_before) {
      PrintItem(printer, "sent", Ending::kNewLine);
      printer.SendWaiting();
    }
    printer.Close();
    // The name is only stored, since the connection is gone, and the bytes that follow are dropped
    // because a closed channel does not open again.
    printer.BeginRun("after");
    PrintItem(printer, "after the close", Ending::kNewLine);
    printer.Flush();
    printer.SendWaiting();
    printer.EndRun();
    EXPECT_EQ(memory.opens(), c.opened_before ? 1 : 0) << c.name;
    EXPECT_EQ(memory.bytes(), c.opened_before ? "sent\r\n" : "") << c.name;
  }
}

}  // namespace
}  // namespace rollbook
