// Checksum-file lines read as sha256sum -c and cksfv read them, for every algorithm, and written
// as sha256sum, sha256sum --tag and cksfv write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash/checksum_lines.h"

namespace peruton {
namespace {

// 64 digits is the length that reads as SHA-256. They are lower case already, so the same string
// serves as the digest in a line and as the expected hex.
const std::string kSha256(64, 'a');
// Upper case on purpose: the reader and the GNU writer both give hex in lower case, so rows using
// this digest expect "900150983cd2...".
const std::string kMd5 = "900150983CD24FB0D6963F7D28E17F72";

TEST(ChecksumLines, ReadAsTheToolsReadThem) {
  using Kind = ChecksumLine::Kind;
  struct Case {
    const char* name;
    std::string line;
    Kind kind;
    // The defaults from here on let skipped and malformed rows stop after their kind; the loop
    // compares these fields for entries only.
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::kSha256;
    std::string hex = "";
    std::string file = "";
  } cases[] = {
      {"Gnu", kSha256 + "  a.txt", Kind::kEntry, ChecksumAlgorithm::kSha256, kSha256, "a.txt"},
      {"GnuBinaryMark", kSha256 + " *a b", Kind::kEntry, ChecksumAlgorithm::kSha256, kSha256,
       "a b"},
      {"Md5UpperCase", kMd5 + "  x", Kind::kEntry, ChecksumAlgorithm::kMd5,
       "900150983cd24fb0d6963f7d28e17f72", "x"},
      {"Sha1", std::string(40, 'b') + "  x", Kind::kEntry, ChecksumAlgorithm::kSha1,
       std::string(40, 'b'), "x"},
      {"Sha512", std::string(128, 'c') + "  x", Kind::kEntry, ChecksumAlgorithm::kSha512,
       std::string(128, 'c'), "x"},
      {"NameKeepsItsBlanks", kSha256 + "   two  blanks ", Kind::kEntry, ChecksumAlgorithm::kSha256,
       kSha256, " two  blanks "},
      {"LeadingBlanksOfTheLine", "\t " + kSha256 + "  x", Kind::kEntry, ChecksumAlgorithm::kSha256,
       kSha256, "x"},
      {"Escaped", "\\" + kSha256 + "  a\\nb\\\\c\\rd", Kind::kEntry, ChecksumAlgorithm::kSha256,
       kSha256, "a\nb\\c\rd"},
      {"BadEscape", "\\" + kSha256 + "  a\\tb", Kind::kMalformed},
      {"EscapeAtTheEnd", "\\" + kSha256 + "  ab\\", Kind::kMalformed},
      {"UnescapedBackslashStays", kSha256 + "  a\\tb", Kind::kEntry, ChecksumAlgorithm::kSha256,
       kSha256, "a\\tb"},
      {"Bsd", "SHA256 (a (1).txt) = " + kSha256, Kind::kEntry, ChecksumAlgorithm::kSha256, kSha256,
       "a (1).txt"},
      {"BsdWithoutBlank", "MD5(x) = " + kMd5, Kind::kEntry, ChecksumAlgorithm::kMd5,
       "900150983cd24fb0d6963f7d28e17f72", "x"},
      {"BsdEscaped", "\\SHA1 (a\\nb) = " + std::string(40, 'd'), Kind::kEntry,
       ChecksumAlgorithm::kSha1, std::string(40, 'd'), "a\nb"},
      {"BsdWrongLength", "SHA256 (x) = " + kMd5, Kind::kMalformed},
      {"BsdTrailingText", "SHA256 (x) = " + kSha256 + " ", Kind::kMalformed},
      {"BsdNoClose", "SHA256 (x = " + kSha256, Kind::kMalformed},
      {"Sfv", "b c.txt CBF43926", Kind::kEntry, ChecksumAlgorithm::kCrc32, "cbf43926", "b c.txt"},
      {"SfvComment", "; made by cksfv", Kind::kSkipped},
      {"HashComment", "# " + kSha256 + "  x", Kind::kSkipped},
      {"Empty", "", Kind::kSkipped},
      {"BlanksOnly", "  ", Kind::kMalformed},
      {"DigestAlone", kSha256, Kind::kMalformed},
      {"DigestAndBlank", kSha256 + " ", Kind::kMalformed},
      {"ShortDigest", kSha256.substr(1) + "  x", Kind::kMalformed},
      {"NotHex", std::string(63, 'a') + "g  x", Kind::kMalformed},
      {"Crc32IsSfvOnly", "cbf43926  x", Kind::kMalformed},
  };
  for (const Case& c : cases) {
    // A new reader for each row, because a reader remembers the separators it has seen and a
    // shared one would let earlier rows change how later ones are read.
    ChecksumLineReader reader;
    const ChecksumLine got = reader.Parse(c.line, false);
    EXPECT_EQ(got.kind, c.kind) << c.name;
    if (c.kind != Kind::kEntry) continue;
    EXPECT_EQ(got.algorithm, c.algorithm) << c.name;
    EXPECT_EQ(got.hex, c.hex) << c.name;
    EXPECT_EQ(got.name, c.file) << c.name;
  }
}

// One-space lines ("HEX NAME") are taken only while the run has seen no two-character
// separator, and after one the name starts right after the single blank; "-" is no file in a
// checksum file read from standard input.
TEST(ChecksumLines, OneBlankLinesAndStandardInputKeepTheirRules) {
  ChecksumLineReader one_blank_first;
  EXPECT_EQ(one_blank_first.Parse(kSha256 + " a", false).name, "a");
  // The same reader must take both lines. Its first line had one blank, so here the first blank
  // ends the digest and the second belongs to the name, giving " b" and not "b".
  const ChecksumLine after = one_blank_first.Parse(kSha256 + "  b", false);
  EXPECT_EQ(after.kind, ChecksumLine::Kind::kEntry);
  EXPECT_EQ(after.name, " b");

  // The opposite order: once the two-blank line is read, a line with one blank is malformed for
  // this reader.
  ChecksumLineReader two_blanks_first;
  EXPECT_EQ(two_blanks_first.Parse(kSha256 + "  a", false).kind, ChecksumLine::Kind::kEntry);
  EXPECT_EQ(two_blanks_first.Parse(kSha256 + " b", false).kind, ChecksumLine::Kind::kMalformed);

  // An SFV line whose name starts with a digest and one blank is a one-blank GNU line where those
  // are taken (sha256sum reads it so), and an SFV line after a two-blank line.
  const std::string sfv = kMd5 + " x CBF43926";
  // With no separator seen yet, the 32 digits and one blank make this an MD5 entry, its name
  // running to the end of the line.
  ChecksumLineReader fresh;
  EXPECT_EQ(fresh.Parse(sfv, false).algorithm, ChecksumAlgorithm::kMd5);
  // Depends on the two-blank line this reader took above. The one-blank reading is closed, so the
  // last eight digits are the CRC-32 and everything before their blank is the name, MD5 digits
  // included.
  const ChecksumLine as_sfv = two_blanks_first.Parse(sfv, false);
  EXPECT_EQ(as_sfv.algorithm, ChecksumAlgorithm::kCrc32);
  EXPECT_EQ(as_sfv.name, kMd5 + " x");

  // The second argument tells whether the checksum file itself comes from standard input. Only
  // then is "-" refused; otherwise it is an ordinary file name.
  ChecksumLineReader reader;
  EXPECT_EQ(reader.Parse(kSha256 + "  -", true).kind, ChecksumLine::Kind::kMalformed);
  EXPECT_EQ(reader.Parse(kSha256 + "  -", false).kind, ChecksumLine::Kind::kEntry);
}

TEST(ChecksumLines, WrittenAsTheToolsWriteThem) {
  struct Case {
    const char* name;
    ChecksumStyle style;
    ChecksumAlgorithm algorithm;
    std::string hex;
    std::string file;
    // Empty when the style cannot hold the name: SFV rows with a line feed or carriage return
    // expect no line, while GNU and BSD escape such names.
    std::optional<std::string> line;
  } cases[] = {
      {"Gnu", ChecksumStyle::kGnu, ChecksumAlgorithm::kMd5, kMd5, "a b",
       "900150983cd24fb0d6963f7d28e17f72  a b\n"},
      {"GnuEscaped", ChecksumStyle::kGnu, ChecksumAlgorithm::kSha256, kSha256, "a\nb\\c\rd",
       "\\" + kSha256 + "  a\\nb\\\\c\\rd\n"},
      {"Bsd", ChecksumStyle::kBsd, ChecksumAlgorithm::kSha512, std::string(128, 'E'), "x",
       "SHA512 (x) = " + std::string(128, 'e') + "\n"},
      {"BsdEscaped", ChecksumStyle::kBsd, ChecksumAlgorithm::kSha1, std::string(40, 'a'), "a\\b",
       "\\SHA1 (a\\\\b) = " + std::string(40, 'a') + "\n"},
      {"Sfv", ChecksumStyle::kSfv, ChecksumAlgorithm::kCrc32, "cbf43926", "b c.txt",
       "b c.txt CBF43926\n"},
      {"SfvNewline", ChecksumStyle::kSfv, ChecksumAlgorithm::kCrc32, "cbf43926", "a\nb",
       std::nullopt},
      {"SfvCarriageReturn", ChecksumStyle::kSfv, ChecksumAlgorithm::kCrc32, "cbf43926", "a\r",
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Compares optionals, so a row with nullopt passes only when no line is given, not for an
    // empty one.
    EXPECT_EQ(ChecksumFileLine(c.style, c.algorithm, c.hex, c.file), c.line) << c.name;
  }
  // What is written reads back as the same entry.
  ChecksumLineReader reader;
  // The second name holds all three escaped characters, so it checks that writing and reading undo
  // each other.
  for (const std::string& name : {std::string("plain"), std::string("a\nb\\c\rd")}) {
    // SFV is left out: it gives no line for the second name, and the dereference below needs one.
    for (ChecksumStyle style : {ChecksumStyle::kGnu, ChecksumStyle::kBsd}) {
      std::string line = *ChecksumFileLine(style, ChecksumAlgorithm::kSha256, kSha256, name);
      // Parse takes a line without its line feed. Left on, it would count as part of a GNU name or
      // as text after a BSD digest.
      line.pop_back();
      const ChecksumLine back = reader.Parse(line, false);
      EXPECT_EQ(back.kind, ChecksumLine::Kind::kEntry) << line;
      EXPECT_EQ(back.name, name) << line;
      EXPECT_EQ(back.hex, kSha256) << line;
    }
  }
}

}  // namespace
}  // namespace peruton
