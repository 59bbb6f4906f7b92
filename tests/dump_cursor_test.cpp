// The dump's byte positions in its shown text, the byte cursor over them and the copied texts.
#include <gtest/gtest.h>

#include <functional>

#include "inspect/dump.h"
#include "view/byte_cursor.h"
#include "view/dump_map.h"

namespace peruton {
namespace {

// The shown text as a text view holds it: UTF-16, CR LF one line break.
std::u16string AsTextView(const std::string& utf8) {
  std::u16string text;
  // Decodes one character per pass and checks nothing, so the input must be whole, well-formed
  // UTF-8: a cut character would read past its bytes.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The shift leaves just the lead byte's payload bits. あ is E3 81 82: length 3 gives the mask
    // 0x0F, so c starts at 3, becomes 0xC1 with 81 and 0x3042 with 82.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
    i += length;
    // With CR dropped, the LF alone takes an index, so every position after a full line counts its
    // break once.
    if (c == '\r') continue;
    // Indexes count UTF-16 units, so a character above U+FFFF takes two. U+1F600 leaves 0xF600
    // after the subtraction and becomes D83D DE00.
    if (c >= 0x10000) {
      text += char16_t(0xD800 + ((c - 0x10000) >> 10));
      text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += char16_t(c);
    }
  }
  return text;
}

DisplayGlyphs EveryGlyph() {
  DisplayGlyphs glyphs;
  // Accepts every code at either width, so no character is replaced for want of a glyph.
  glyphs.fits = [](char32_t, int) { return true; };
  glyphs.one_column = U'\u00B7';
  glyphs.two_columns = U'\u3013';
  return glyphs;
}

// A font without kanji and without a two-column replacement: a kanji becomes two dots.
DisplayGlyphs NoKanji() {
  DisplayGlyphs glyphs;
  // The limit is where the unified kanji begin: あ (U+3042) still fits, 亜 (U+4E9C) does not. Codes
  // above the kanji, such as the half-width forms at U+FF65, are refused as well.
  glyphs.fits = [](char32_t code, int) { return code < 0x4E00; };
  glyphs.one_column = U'.';
  return glyphs;
}

std::string EveryByte() {
  std::string bytes;
  // 7 shares no factor with 256, so each run of 256 bytes holds every value once. The 1024 bytes
  // hold each value four times and fill 64 lines exactly.
  for (int i = 0; i < 1024; ++i) bytes += char(i * 7 % 256);
  return bytes;
}

struct MapCase {
  const char* name;
  std::string bytes;
};

// Literals are split after a hex escape where the next letter would otherwise be read as one more
// hex digit, and the case that begins with a NUL passes its length, 9, because the literal would
// end there. In the line's end case the lead byte is byte 15 and its second byte is byte 16, so
// the dump's line break falls between them.
const MapCase kMapCases[] = {
    {"one byte", "M"},
    {"one full line", "0123456789ABCDEF"},
    {"a line and one byte", "0123456789ABCDEFG"},
    {"kanji",
     "\x82\xA0"
     "ABCDEFGHIJKLMN"
     "\x88\x9F"
     "xy"},
    {"lead byte at a line's end", std::string(15, 'A') + "\x82\xA0" + std::string(15, 'B')},
    {"controls and FF", std::string("\x00\x0D\x0A\x1F\xFF\x7F\x80\xA5\xFE", 9) + "0123456"},
    {"user-defined codes", "\xF0\x40\xF5\x9F\xF9\xFC" + std::string(10, 'z')},
    {"every byte value", EveryByte()},
};

// Goes both ways for each byte: from the byte to its range in a pane, then from positions in that
// range back to the byte. Both glyph sets are used because a replaced kanji takes a different
// number of characters and shifts what follows it.
TEST(DumpMapTest, EveryByteFoundInBothPanesOfTheUnchangedText) {
  for (const MapCase& c : kMapCases) {
    for (const DisplayGlyphs& glyphs : {EveryGlyph(), NoKanji()}) {
      SCOPED_TRACE(c.name);
      const std::string dump = BuildDump(c.bytes);
      const DumpMap map(dump, glyphs);
      EXPECT_EQ(map.ShownText(), DecodeCp932ForDisplay(dump, glyphs));
      // The map is given only the dump, so it has to recover the bytes from it. The loop below
      // relies on the count, hence the ASSERT.
      ASSERT_EQ(map.Bytes(), c.bytes);
      const std::u16string shown = AsTextView(map.ShownText());
      static constexpr char kDigits[] = "0123456789ABCDEF";
      for (std::size_t b = 0; b < c.bytes.size(); ++b) {
        const auto value = static_cast<unsigned char>(c.bytes[b]);
        const TextRange hex = map.HexRange(b);
        ASSERT_EQ(hex.end, hex.begin + 2);
        EXPECT_EQ(shown[hex.begin], kDigits[value >> 4]) << b;
        EXPECT_EQ(shown[hex.begin + 1], kDigits[value & 15]) << b;
        // Three positions belong to a byte: its two digits and the blank after them, so a click on
        // the blank still finds the byte on its left.
        for (std::size_t p = hex.begin; p <= hex.begin + 2; ++p) {
          EXPECT_EQ(map.ByteAt(p), (DumpMap::Hit{b, DumpPane::kHex})) << b;
        }
        const TextRange pane = map.PaneRange(b);
        // Only a full line has a character pane. With 17 bytes, byte 15 gives 16 <= 17 and has a
        // range, while byte 16 gives 32 > 17 and its range must be empty.
        const bool full_line = (b / 16 + 1) * 16 <= c.bytes.size();
        ASSERT_EQ(pane.Empty(), !full_line) << b;
        if (!full_line) continue;
        // Two neighbours with the same range are the two bytes of one character.
        const bool shared = (b > 0 && map.PaneRange(b - 1) == pane) ||
                            (b + 1 < c.bytes.size() && map.PaneRange(b + 1) == pane);
        // The second byte of a pair can have an ASCII value, as the 0x40 of F0 40 does, yet it is
        // not shown as that letter. The value check alone would let it through, so shared ranges
        // are left out first.
        if (!shared && value > 0x20 && value < 0x7F) {
          EXPECT_EQ(pane, (TextRange{pane.begin, pane.begin + 1})) << b;
          EXPECT_EQ(shown[pane.begin], char16_t(value)) << b;
        }
        // A two-byte character shows both of its bytes; the click finds the first.
        const std::optional<DumpMap::Hit> hit = map.ByteAt(pane.begin);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->pane, DumpPane::kText);
        EXPECT_EQ(map.PaneRange(hit->byte), pane) << b;
        EXPECT_TRUE(hit->byte == b || hit->byte + 1 == b) << b;
      }
    }
  }
}

TEST(DumpMapTest, PositionsOfALineAndItsBlanks) {
  // 19 bytes: a full line, whose pane has 15 characters because あ takes one, and a line of three
  // bytes with no pane. The hex groups fill 0-47, two blanks follow, and the pane begins at 50.
  const std::string dump = BuildDump("\x82\xA0" + std::string(14, 'A') + "xyz");
  const DumpMap map(dump, EveryGlyph());
  // One character for the two bytes of あ, then the A's.
  EXPECT_EQ(map.PaneRange(0), (TextRange{50, 51}));
  EXPECT_EQ(map.PaneRange(1), (TextRange{50, 51}));
  EXPECT_EQ(map.PaneRange(2), (TextRange{51, 52}));
  EXPECT_EQ(map.PaneRange(15), (TextRange{64, 65}));
  // The line ends with a blank and its break; the next line begins at 67.
  EXPECT_EQ(map.HexRange(16), (TextRange{67, 69}));
  // Positions between the texts go to a neighbour: of the two blanks before the pane, 48 belongs
  // to the last hex byte and 49 to the first character. The blank at 65 and the break at 66 belong
  // to the line's last byte. Byte 18 has its digits at 73 and 74, so 75 is its blank, and anything
  // past the end finds that byte too.
  const std::pair<std::size_t, DumpMap::Hit> positions[] = {
      {48, {15, DumpPane::kHex}},   {49, {0, DumpPane::kText}}, {65, {15, DumpPane::kText}},
      {66, {15, DumpPane::kText}},  {67, {16, DumpPane::kHex}}, {75, {18, DumpPane::kHex}},
      {5000, {18, DumpPane::kHex}},
  };
  for (const auto& [position, hit] : positions) {
    EXPECT_EQ(map.ByteAt(position), hit) << position;
  }
  // With no bytes there is no nearest one to give, so even position 0 finds nothing.
  EXPECT_FALSE(DumpMap("", EveryGlyph()).ByteAt(0));
  EXPECT_EQ(DumpMap("", EveryGlyph()).ByteCount(), 0u);
}

TEST(DumpMapTest, CopiedTexts) {
  // Unlike the dump's groups, the copied text has no blank after the last byte.
  EXPECT_EQ(HexText("PK\x03\x04"), "50 4B 03 04");
  EXPECT_EQ(HexText(std::string("\x00\xFF", 2)), "00 FF");
  EXPECT_EQ(HexText(""), "");
  // As the pane shows them: controls as the half-width middle dot, FF as a blank.
  EXPECT_EQ(PaneText(std::string("A\x00\xFF\x82\xA0z", 6), EveryGlyph()), "A\uFF65 あz");
  // One dot for each of the two columns, so the text keeps its width.
  EXPECT_EQ(PaneText("\x88\x9F", NoKanji()), "..");
}

TEST(ByteCursorTest, MovesAndSelections) {
  ByteCursor cursor;
  cursor.Reset(40);  // two full lines and 8 bytes
  ASSERT_TRUE(cursor.Active());
  EXPECT_EQ(cursor.Cursor(), 0u);
  // The byte under the cursor counts as selected, so a selection is empty only when there are no
  // bytes.
  EXPECT_EQ(cursor.SelectionLength(), 1u);
  // The steps run in order on one cursor, each starting where the one before ended. A shifted step
  // keeps the anchor and selects from it to the cursor, both included: anchor 5 and cursor 22 make
  // 18 bytes. A step without shift moves the anchor along. Down from 38 would reach 54, past the
  // last byte 39, so the cursor stays.
  struct Step {
    const char* name;
    std::function<void(ByteCursor&)> act;
    std::size_t at, begin, length;
  } steps[] = {
      {"click", [](ByteCursor& c) { c.Place(5, DumpPane::kText, false); }, 5, 5, 1},
      {"shift right", [](ByteCursor& c) { c.Move(CursorMove::kRight, true); }, 6, 5, 2},
      {"shift down", [](ByteCursor& c) { c.Move(CursorMove::kDown, true); }, 22, 5, 18},
      {"shift down", [](ByteCursor& c) { c.Move(CursorMove::kDown, true); }, 38, 5, 34},
      {"down past the end", [](ByteCursor& c) { c.Move(CursorMove::kDown, true); }, 38, 5, 34},
      {"end of a short line", [](ByteCursor& c) { c.Move(CursorMove::kLineEnd, false); }, 39, 39,
       1},
      {"shift home", [](ByteCursor& c) { c.Move(CursorMove::kLineStart, true); }, 32, 32, 8},
      {"up", [](ByteCursor& c) { c.Move(CursorMove::kUp, false); }, 16, 16, 1},
      {"left over a line", [](ByteCursor& c) { c.Move(CursorMove::kLeft, false); }, 15, 15, 1},
      {"shift to the first", [](ByteCursor& c) { c.Move(CursorMove::kFirst, true); }, 0, 0, 16},
      {"left at the first", [](ByteCursor& c) { c.Move(CursorMove::kLeft, false); }, 0, 0, 1},
      {"up at the first", [](ByteCursor& c) { c.Move(CursorMove::kUp, false); }, 0, 0, 1},
      {"to the last", [](ByteCursor& c) { c.Move(CursorMove::kLast, false); }, 39, 39, 1},
      {"right at the last", [](ByteCursor& c) { c.Move(CursorMove::kRight, false); }, 39, 39, 1},
      {"click past the end", [](ByteCursor& c) { c.Place(1000, DumpPane::kHex, false); }, 39, 39,
       1},
      {"shift click back", [](ByteCursor& c) { c.Place(3, DumpPane::kHex, true); }, 3, 3, 37},
      {"all", [](ByteCursor& c) { c.SelectAll(); }, 39, 0, 40},
  };
  for (const Step& step : steps) {
    step.act(cursor);
    EXPECT_EQ(cursor.Cursor(), step.at) << step.name;
    EXPECT_EQ(cursor.SelectionBegin(), step.begin) << step.name;
    EXPECT_EQ(cursor.SelectionLength(), step.length) << step.name;
  }
  // The table's last click was in the hex pane, so the pane is set anew before the move that must
  // keep it.
  cursor.Place(2, DumpPane::kText, false);
  cursor.Move(CursorMove::kDown, false);
  EXPECT_EQ(cursor.Pane(), DumpPane::kText);  // moves keep the pane
}

TEST(ByteCursorTest, StatusTextAndNoBytes) {
  ByteCursor cursor;
  cursor.Reset(1024);
  cursor.Place(28, DumpPane::kHex, false);
  // The anchor is 28 and the cursor 31: the text gives the cursor's offset, not the selection's
  // beginning, and counts 28 to 31 as 4 bytes.
  cursor.Place(31, DumpPane::kHex, true);
  EXPECT_EQ(cursor.StatusText(), "オフセット: 0x001F (31)  選択: 4 バイト");
  cursor.Place(1023, DumpPane::kHex, false);
  EXPECT_EQ(cursor.StatusText(), "オフセット: 0x03FF (1023)  選択: 1 バイト");
  cursor.Reset(0);
  EXPECT_FALSE(cursor.Active());
  EXPECT_EQ(cursor.SelectionLength(), 0u);
  EXPECT_EQ(cursor.StatusText(), "");
  // With a size of 0, a last offset computed as size minus one would wrap round to a huge number.
  // Both calls must leave the cursor at 0.
  cursor.Move(CursorMove::kRight, true);
  cursor.SelectAll();
  EXPECT_EQ(cursor.Cursor(), 0u);
}

}  // namespace
}  // namespace peruton
