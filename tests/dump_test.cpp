// The hex dump text: layout, offsets and the character pane.
#include <gtest/gtest.h>

#include "inspect/dump.h"

namespace peruton {
namespace {

std::string Dump(const std::string& bytes) {
  return BuildDump(bytes);
}

std::string Bytes(int first, int count) {
  std::string s;
  // Values rise by one from first: Bytes(0x40, 16) is "@" to "O". They wrap past 0xFF.
  for (int i = 0; i < count; ++i) s += static_cast<char>(first + i);
  return s;
}

TEST(Dump, Layout) {
  // A line short of 16 bytes has only its hex groups, without pane or break. In the pane, bytes
  // below 0x20 become A5, FF becomes a blank and the others stay as they are.
  struct Case {
    const char* name;
    std::string bytes;
    std::string dump;
  } cases[] = {
      {"empty", "", ""},
      {"one byte", "M", "4D "},
      {"full line", "0123456789ABCDEF",
       "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46   0123456789ABCDEF \r\n"},
      {"full line then one byte", "0123456789ABCDEF\n",
       "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46   0123456789ABCDEF \r\n0A "},
      {"pane bytes",
       std::string("\x00\x0D\x0A\x1F\xFF\x20\x7F\x80\xFE\xA5\x82\xA0"
                   "abcd",
                   16),
       "00 0D 0A 1F FF 20 7F 80 FE A5 82 A0 61 62 63 64   "
       "\xA5\xA5\xA5\xA5  \x7F\x80\xFE\xA5\x82\xA0"
       "abcd \r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dump(c.bytes), c.dump) << c.name;
  }
}

TEST(Dump, FullLineColumns) {
  std::string line = Dump(Bytes(0x40, 16));
  // 48 for the hex groups, 2 blanks, 16 pane bytes, a blank and CR LF make 69.
  ASSERT_EQ(line.size(), 69u);
  EXPECT_EQ(line.substr(45, 3), "4F ");
  EXPECT_EQ(line.substr(48, 2), "  ");
  EXPECT_EQ(line.substr(50, 16), Bytes(0x40, 16));
  EXPECT_EQ(line.substr(66), " \r\n");
}

TEST(Dump, KilobyteIsSixtyFourFullLines) {
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes += static_cast<char>(i * 7);
  std::string dump = Dump(bytes);
  EXPECT_EQ(dump.size(), 64u * 69u);
  EXPECT_EQ(dump.substr(dump.size() - 2), "\r\n");
  // Line 10 shows bytes 160-175.
  std::string expected_hex;
  // Two digits, the blank and the terminating NUL.
  char group[4];
  for (int i = 160; i < 176; ++i) {
    // Without the cast a byte from 0x80 up could be sign-extended and print as FFFFFF80, cut to
    // fit the buffer.
    std::snprintf(group, sizeof group, "%02X ", static_cast<unsigned char>(bytes[i]));
    expected_hex += group;
  }
  EXPECT_EQ(dump.substr(10 * 69, 48), expected_hex);
}

}  // namespace
}  // namespace peruton
