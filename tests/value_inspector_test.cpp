// The value inspector's readings of the bytes at the cursor, for a table of byte strings.
#include <gtest/gtest.h>

#include <map>

#include "view/value_inspector.h"

namespace peruton {
namespace {

// Turns InspectValues' readings into text that can be looked up by label and checks it against a
// table of byte strings. Values collects the label and text pairs into a map, which drops their
// order and would let a repeated label overwrite the earlier one. The table test therefore judges
// texts alone, while the second test works on the vector itself to pin the count and order of the
// labels.
std::map<std::string, std::string> Values(std::string_view bytes) {
  std::map<std::string, std::string> found;
  for (const InspectedValue& value : InspectValues(bytes)) found[value.label] = value.value;
  return found;
}

TEST(ValueInspectorTest, ReadsTheBytesAtTheCursor) {
  using Expected = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    // Bytes holding NULs are built with an explicit length, since a plain literal would end at the
    // first NUL. Multi-byte values follow the label's byte order: 01 02 is 0x0201 = 513 as LE and
    // 0x0102 = 258 as BE. The DOS case holds time 0x645C (12, 34, 28 × 2 seconds), then date
    // 0x586F (1980 + 44, 3, 15).
    std::string bytes;
    // An empty text expects the row to be present with too few bytes to read; 無効 expects enough
    // bytes that form no valid date.
    Expected expected;  // the labels checked, each with its text
  } cases[] = {
      {"counting bytes",
       std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8),
       {{"int8", "1"},
        {"uint8", "1"},
        {"int16 LE", "513"},
        {"int16 BE", "258"},
        {"uint32 LE", "67305985"},
        {"int32 BE", "16909060"},
        {"int64 LE", "578437695752307201"},
        {"uint64 BE", "72623859790382856"}}},
      {"all ones",
       std::string(8, '\xFF'),
       {{"int8", "-1"},
        {"uint8", "255"},
        {"int16 BE", "-1"},
        {"uint16 LE", "65535"},
        {"int32 LE", "-1"},
        {"uint32 BE", "4294967295"},
        {"int64 BE", "-1"},
        {"uint64 LE", "18446744073709551615"},
        {"FILETIME UTC", "無効"}}},
      {"sign bit of each width",
       std::string("\x80\x00\x00\x00\x00\x00\x00\x80", 8),
       {{"int8", "-128"},
        {"int16 BE", "-32768"},
        {"int16 LE", "128"},
        {"int32 BE", "-2147483648"},
        {"int64 LE", "-9223372036854775680"}}},
      {"floats",
       std::string("\x00\x00\x80\x3F\x00\x00\x00\x00", 8),
       {{"float32 LE", "1"},
        {"float32 BE", "4.60060299e-41"},
        {"float64 LE", "5.26354424712089e-315"}}},
      {"pi", std::string("\x40\x49\x0F\xDB", 4), {{"float32 BE", "3.14159274"}}},
      {"one as float64", std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8), {{"float64 LE", "1"}}},
      {"DOS time then date",
       std::string("\x5C\x64\x6F\x58", 4),
       {{"DOS 日時", "2024-03-15 12:34:56"}}},
      {"DOS date of month 0", std::string(4, '\0'), {{"DOS 日時", "無効"}}},
      {"Unix time", std::string("\x00\xF1\x53\x65", 4), {{"Unix 時刻 UTC", "2023-11-14 22:13:20"}}},
      {"Unix time before 1970", std::string(4, '\xFF'), {{"Unix 時刻 UTC", "1969-12-31 23:59:59"}}},
      {"FILETIME of 1970",
       std::string("\x00\x80\x3E\xD5\xDE\xB1\x9D\x01", 8),
       {{"FILETIME UTC", "1970-01-01 00:00:00"}}},
      {"two-byte character", std::string("\x82\xA0", 2), {{"CP932 文字", "あ (U+3042)"}}},
      {"half-width katakana", std::string("\xB1\x82", 2), {{"CP932 文字", "ｱ (U+FF71)"}}},
      {"ASCII", "A", {{"CP932 文字", "A (U+0041)"}, {"uint8", "65"}, {"uint16 LE", ""}}},
      {"a lead byte without its trail", std::string("\x82", 1), {{"CP932 文字", ""}}},
      {"three bytes: no 32-bit value",
       std::string("\x01\x02\x03", 3),
       {{"uint16 BE", "258"}, {"uint32 LE", ""}, {"float32 LE", ""}, {"DOS 日時", ""}}},
      {"no bytes", "", {{"int8", ""}, {"CP932 文字", ""}}},
  };
  for (const Case& c : cases) {
    const std::map<std::string, std::string> found = Values(c.bytes);
    for (const auto& [label, text] : c.expected) {
      // A missing label ends the whole test here, before at() could throw; a wrong text below only
      // records a failure and the loop goes on.
      ASSERT_TRUE(found.count(label)) << c.name << ": no " << label;
      EXPECT_EQ(found.at(label), text) << c.name << ": " << label;
    }
  }
}

// Every reading in the same order whatever the bytes, so the inspector's rows keep their places.
TEST(ValueInspectorTest, TheLabelsKeepTheirOrder) {
  const std::vector<InspectedValue> none = InspectValues(""), some = InspectValues("12345678");
  // Equal sizes must hold before the loop indexes both vectors with one counter.
  ASSERT_EQ(none.size(), some.size());
  // Adding or removing a reading means changing this count.
  ASSERT_EQ(none.size(), 22u);
  // Labels are C strings, so their characters are compared, not their pointers.
  for (std::size_t i = 0; i < none.size(); ++i) EXPECT_STREQ(none[i].label, some[i].label);
  EXPECT_STREQ(none.front().label, "int8");
  EXPECT_STREQ(none.back().label, "CP932 文字");
}

}  // namespace
}  // namespace peruton
