/*
 * Compares the buffer's view after appends with a plain std::string or a written-out result,
 * covering growth from several starting rooms, pieces of many lengths, and reuse after clearing or
 * dropping bytes.
 */
#include "base/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace rollbook {
namespace {

TEST(ByteBuffer, KeepsEveryAppendedByteInOrderAcrossGrowth) {
  // Room 3 is filled exactly by "a" and "bc"; the 23 letters then need 26, more than double, and
  // "\r\n" doubles that to 52. Room 64 never grows.
  for (const std::size_t room : {0u, 1u, 3u, 64u}) {
    ByteBuffer buffer(room);
    std::string expected;
    for (const std::string_view piece : {"", "a", "bc", "", "defghijklmnopqrstuvwxyz", "\r\n"}) {
      buffer.Append(piece);
      expected += piece;
      EXPECT_EQ(buffer.view(), expected) << "room " << room;
    }
    EXPECT_EQ(buffer.size(), expected.size());
  }
}

// Each size of piece has its own way of copying: every one keeps the bytes and their order.
TEST(ByteBuffer, PiecesOfEverySizeKeepTheirBytes) {
  ByteBuffer buffer;
  std::string expected;
  // Runs past the copy borders at 8, 16 and 32 bytes.
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string piece;
    for (std::size_t at = 0; at < size; ++at) piece += static_cast<char>('a' + (size + at) % 26);
    buffer.Append(piece);
    expected += piece;
    ASSERT_EQ(buffer.view(), expected) << "after a piece of " << size;
  }
}

TEST(ByteBuffer, ClearEmptiesAndTheNextAppendStartsAfresh) {
  ByteBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  buffer.Append("first line\r\n");
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  buffer.Append("2nd");
  EXPECT_EQ(buffer.view(), "2nd");
}

TEST(ByteBuffer, DropFrontKeepsTheRestInOrder) {
  struct Case {
    std::size_t dropped;
    std::string_view left;
  };
  // Dropping 40 of 12 bytes must leave an empty buffer, not a wrapped size.
  const Case cases[] = {{0, "line 1\r\nopen"}, {8, "open"}, {12, ""}, {40, ""}};
  for (const Case& c : cases) {
    ByteBuffer buffer;
    buffer.Append("line 1\r\nopen");
    buffer.DropFront(c.dropped);
    EXPECT_EQ(buffer.view(), c.left) << c.dropped;
    buffer.Append("ed");
    EXPECT_EQ(buffer.view(), std::string(c.left) + "ed") << c.dropped;
  }
}

}  // namespace
}  // namespace rollbook
