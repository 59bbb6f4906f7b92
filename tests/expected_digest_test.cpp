// The expected-digest field's logic: pasted texts read as digests, the digests of a hash line,
// and the comparison's outcome.
#include <gtest/gtest.h>

#include <optional>

#include "hash/digest_result.h"
#include "view/expected_digest.h"

namespace peruton {
namespace {

// The digests of "abc" in lower case, the form in which a pasted digest is handed back whatever
// case it came in.
constexpr const char* kSha256Abc =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kSha1Abc = "a9993e364706816aba3e25717850c26c9cd0d89d";

TEST(ReadPastedDigest, ReadsTheFormsPeoplePaste) {
  // The number of digits picks the kind, not their values, so 128 equal digits read as a SHA512.
  const std::string sha512(128, 'a');
  // Some rows would fit two readings. The MD5 followed by the name cafebabe has 32 + 8 = 40 hex
  // digits, the length of a SHA1, but must stay an MD5 with a name. The groups of 8 begin with
  // what could be a CRC32, but must be joined to the 64 digits of a SHA256. "352441c2 cafe" joins
  // to 12 digits, which is no digest's length, so its first word is the digest. Likewise, the two
  // wrapped lines of 64 digits are one SHA512, not two SHA256.
  struct Case {
    const char* name;
    std::string text;
    std::optional<DigestKind> kind;
    std::string hex;
  } cases[] = {
      {"bare lower case", kSha256Abc, DigestKind::kSha256, kSha256Abc},
      {"upper case", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
       DigestKind::kSha256, kSha256Abc},
      {"blanks around", std::string(" \t") + kMd5Abc + "\r\n", DigestKind::kMd5, kMd5Abc},
      {"ideographic spaces around", "\xE3\x80\x80" + std::string(kMd5Abc) + "\xE3\x80\x80",
       DigestKind::kMd5, kMd5Abc},
      {"CRC16", "1A2b", DigestKind::kCrc16, "1a2b"},
      {"CRC32", "352441C2", DigestKind::kCrc32, "352441c2"},
      {"SHA1", kSha1Abc, DigestKind::kSha1, kSha1Abc},
      {"SHA512", sha512, DigestKind::kSha512, sha512},
      {"GNU line", std::string(kSha256Abc) + "  abc.iso", DigestKind::kSha256, kSha256Abc},
      {"GNU binary line", std::string(kMd5Abc) + " *abc.iso", DigestKind::kMd5, kMd5Abc},
      {"one-space line", std::string(kMd5Abc) + " abc.iso", DigestKind::kMd5, kMd5Abc},
      {"GNU line whose name is hex", std::string(kMd5Abc) + "  cafebabe", DigestKind::kMd5,
       kMd5Abc},
      {"CRC32 line whose name is hex of another length", "352441c2 cafe", DigestKind::kCrc32,
       "352441c2"},
      {"GNU line, name with = and :", std::string(kMd5Abc) + "  C:a=b.iso", DigestKind::kMd5,
       kMd5Abc},
      {"groups of 8", "ba7816bf 8f01cfea 414140de 5dae2223 b00361a3 96177a9c b410ff61 f20015ad",
       DigestKind::kSha256, kSha256Abc},
      {"bytes", "90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72", DigestKind::kMd5, kMd5Abc},
      {"BSD tag", std::string("SHA256 (abc.iso) = ") + kSha256Abc, DigestKind::kSha256, kSha256Abc},
      {"BSD tag, name with = and ()", std::string("MD5 (a=(b).iso) = ") + kMd5Abc, DigestKind::kMd5,
       kMd5Abc},
      {"openssl's line", std::string("SHA256(abc.iso)= ") + kSha256Abc, DigestKind::kSha256,
       kSha256Abc},
      {"openssl 3's tag, unknown, passed over", std::string("SHA2-256(abc.iso)= ") + kSha256Abc,
       DigestKind::kSha256, kSha256Abc},
      {"algorithm prefix", std::string("sha256:") + kSha256Abc, DigestKind::kSha256, kSha256Abc},
      {"algorithm prefix with a dash and blanks", std::string("SHA-256: ") + kSha256Abc,
       DigestKind::kSha256, kSha256Abc},
      {"CRC32 prefix", "crc32:352441C2", DigestKind::kCrc32, "352441c2"},
      {"certutil's lines",
       "SHA256 hash of abc.iso:\r\n" + std::string(kSha256Abc) +
           "\r\nCertUtil: -hashfile command completed successfully.\r\n",
       DigestKind::kSha256, kSha256Abc},
      {"older certutil's bytes",
       "MD5 hash of file abc.iso:\r\n90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72\r\n"
       "CertUtil: -hashfile command completed successfully.",
       DigestKind::kMd5, kMd5Abc},
      {"wrapped over lines", sha512.substr(0, 64) + "\n" + sha512.substr(64) + "\n",
       DigestKind::kSha512, sha512},
  };
  for (const Case& c : cases) {
    const PastedDigest pasted = ReadPastedDigest(c.text);
    EXPECT_EQ(pasted.kind, c.kind) << c.name;
    EXPECT_EQ(pasted.hex, c.hex) << c.name;
    // A text that was read leaves no problem, so a caller can tell the outcomes apart by either
    // field.
    EXPECT_EQ(pasted.problem, "") << c.name;
  }
}

TEST(ReadPastedDigest, SaysWhyATextIsNoDigest) {
  // A known tag or prefix must agree with the length: 32 digits alone would be an MD5, but after
  // "SHA256 (a) = " they are refused. Two lines that each carry a digest and a name are refused
  // too, rather than one of them being picked.
  struct Case {
    const char* name;
    std::string text;
    std::string problem;  // empty: blank, nothing to say
  } cases[] = {
      {"empty", "", ""},
      {"blanks", " \t\r\n\xE3\x80\x80", ""},
      {"not hex", "hello", "16進数ではありません: hello"},
      {"a hex digit short", std::string(kMd5Abc).substr(1),
       "16進 31 桁のハッシュ値はありません (CRC16 は 4 桁、CRC32 は 8 桁、MD5 は 32 桁、SHA1 は "
       "40 桁、SHA256 は 64 桁、SHA512 は 128 桁)"},
      {"groups joined to no digest's length", "ba7816b f8f01cf",
       "16進 14 桁のハッシュ値はありません"},
      {"two digests' lines", std::string(kMd5Abc) + "  a\n" + kMd5Abc + "  b\n",
       "ハッシュ値が 2 行あります。1 つだけ貼り付けてください"},
      {"lines with no digest", "hello\nworld", "ハッシュ値として読める行がありません"},
      {"tag disagrees with the length", std::string("SHA256 (a) = ") + kMd5Abc,
       "SHA256 は 16進 64 桁ですが、32 桁あります"},
      {"prefix disagrees with the length", std::string("md5:") + kSha256Abc,
       "MD5 は 16進 32 桁ですが、64 桁あります"},
      {"tag without digits", "SHA256 (a) = ", "16進数のハッシュ値が見つかりません"},
      {"base64 (Subresource Integrity)", "sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=",
       "16進数ではありません: sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"unknown algorithm prefix", "sha384:abcd", "16進数ではありません: sha384:abcd"},
  };
  for (const Case& c : cases) {
    const PastedDigest pasted = ReadPastedDigest(c.text);
    EXPECT_EQ(pasted.kind, std::nullopt) << c.name;
    // Blank texts need a branch of their own, because a comparison of the first 0 characters would
    // pass for any problem. For the others only the beginning is compared, so the row with 14
    // digits need not repeat the list of lengths.
    if (c.problem.empty()) {
      EXPECT_EQ(pasted.problem, "") << c.name;
    } else {
      EXPECT_EQ(pasted.problem.substr(0, c.problem.size()), c.problem) << c.name;
    }
  }
}

// The hash line is read back exactly as DigestLine writes it, whatever digests it holds.
TEST(DigestsOfLine, ReadsBackTheHashLine) {
  // Given in upper case, so that the round trip also shows in which case the digests come back.
  // The values follow the order of the fields, which is also the order in the line.
  const DigestTexts texts{"900150983CD24FB0D6963F7D28E17F72",
                          "1A2B",
                          "352441C2",
                          "A9993E364706816ABA3E25717850C26C9CD0D89D",
                          "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                          std::string(128, 'F')};
  struct Case {
    const char* name;
    DigestSwitches on;
    // The digests switched on, in the order in which the line holds them.
    std::vector<DigestKind> kinds;
  } cases[] = {
      {"MD5 alone", {.md5 = true}, {DigestKind::kMd5}},
      {"CRC32 alone", {.crc32 = true}, {DigestKind::kCrc32}},
      {"the window's four",
       {.md5 = true, .crc16 = true, .crc32 = true, .sha256 = true},
       {DigestKind::kMd5, DigestKind::kCrc16, DigestKind::kCrc32, DigestKind::kSha256}},
      {"all six",
       {true, true, true, true, true, true},
       {DigestKind::kMd5, DigestKind::kCrc16, DigestKind::kCrc32, DigestKind::kSha1,
        DigestKind::kSha256, DigestKind::kSha512}},
  };
  for (const Case& c : cases) {
    const auto digests = DigestsOfLine(DigestLine(c.on, texts));
    // Stops here on a wrong count, since the loop indexes both lists by the same i.
    ASSERT_EQ(digests.size(), c.kinds.size()) << c.name;
    for (std::size_t i = 0; i < digests.size(); ++i) {
      EXPECT_EQ(digests[i].first, c.kinds[i]) << c.name;
      EXPECT_EQ(digests[i].second.size(), DigestHexLength(c.kinds[i])) << c.name;
    }
  }
  // The text went in as upper case and comes back in lower case, ready to be compared with a
  // pasted digest as it is.
  EXPECT_EQ(DigestsOfLine(DigestLine({.sha256 = true}, texts))[0].second, kSha256Abc);
  // None of these is a hash line, so nothing may be read from them. The last one begins with a
  // complete MD5 but ends in a CRC16 without a value: the whole line is refused, not read in part.
  for (const char* other : {"", "ハッシュ値算出中...", "キャンセル！！", "  MD5 = 12",
                            "  MD5 = 900150983cd24fb0d6963f7d28e17f72  CRC16"}) {
    EXPECT_TRUE(DigestsOfLine(other).empty()) << other;
  }
}

TEST(CompareExpected, GivesTheOutcomeForTheDigestOfTheSameLength) {
  // Laid out as DigestLine writes it, with the window's four digests. SHA1 and SHA512 are absent,
  // so a pasted one finds nothing to be compared with.
  const std::string line =
      "  MD5 = 900150983cd24fb0d6963f7d28e17f72  CRC16 = 1a2b  CRC32 = "
      "352441c2  SHA256 = " +
      std::string(kSha256Abc);
  const std::string md5_only = "  MD5 = 900150983cd24fb0d6963f7d28e17f72";
  // The pasted text gives the kind by its length, and the hash line is then searched for that
  // kind. A kind that is not there counts as pending while the line says the digest is running,
  // and as not computed when the line is empty, cancelled or holds only other kinds. A pasted text
  // that is blank or no digest has no kind, whatever the line holds.
  struct Case {
    const char* name;
    std::string pasted;
    std::string hash_line;
    ExpectedOutcome outcome;
    std::optional<DigestKind> kind;
    std::string brief;
  } cases[] = {
      {"blank", "", line, ExpectedOutcome::kBlank, std::nullopt, ""},
      {"SHA256 matches", std::string(kSha256Abc) + "  abc.iso", line, ExpectedOutcome::kMatch,
       DigestKind::kSha256, "SHA256 一致"},
      {"upper case matches", "900150983CD24FB0D6963F7D28E17F72", line, ExpectedOutcome::kMatch,
       DigestKind::kMd5, "MD5 一致"},
      {"CRC16 matches", "1A2B", line, ExpectedOutcome::kMatch, DigestKind::kCrc16, "CRC16 一致"},
      {"CRC32 differs", "352441c3", line, ExpectedOutcome::kMismatch, DigestKind::kCrc32,
       "CRC32 不一致"},
      {"SHA256 differs in its last digit", std::string(kSha256Abc).substr(0, 63) + "e", line,
       ExpectedOutcome::kMismatch, DigestKind::kSha256, "SHA256 不一致"},
      {"SHA256 not switched on", kSha256Abc, md5_only, ExpectedOutcome::kNotComputed,
       DigestKind::kSha256, "SHA256 は未計算"},
      {"SHA1, which the window does not compute", kSha1Abc, line, ExpectedOutcome::kNotComputed,
       DigestKind::kSha1, "SHA1 は未計算"},
      {"no file digested", kMd5Abc, "", ExpectedOutcome::kNotComputed, DigestKind::kMd5,
       "MD5 は未計算"},
      {"digest cancelled", kMd5Abc, "キャンセル！！", ExpectedOutcome::kNotComputed,
       DigestKind::kMd5, "MD5 は未計算"},
      {"digest running", kMd5Abc, "ハッシュ値算出中...", ExpectedOutcome::kPending,
       DigestKind::kMd5, "MD5 計算中"},
      {"not a digest", "hello", line, ExpectedOutcome::kNotDigest, std::nullopt,
       "ハッシュ値ではありません"},
      {"wrong length", "12345", line, ExpectedOutcome::kNotDigest, std::nullopt,
       "ハッシュ値ではありません"},
  };
  // Every outcome must come with words, a blank field included, while the brief text may be empty.
  for (const Case& c : cases) {
    const ExpectedVerdict verdict = CompareExpected(c.pasted, c.hash_line);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.name;
    EXPECT_EQ(verdict.kind, c.kind) << c.name;
    EXPECT_EQ(verdict.brief, c.brief) << c.name;
    EXPECT_FALSE(verdict.words.empty()) << c.name;
  }
}

// The tooltip's words: the verdict first, the two values of a mismatch, and how to get a digest
// that was not computed.
TEST(CompareExpected, WordsSayWhatToDo) {
  const std::string md5_line = "  MD5 = 900150983cd24fb0d6963f7d28e17f72";
  EXPECT_EQ(CompareExpected(kMd5Abc, md5_line).words,
            "一致: 貼り付けた MD5 は計算した値と同じです");
  // A mismatch lists the computed value above the pasted one, so that a difference in one digit,
  // here 2 against 0 at the end, can be seen.
  EXPECT_EQ(CompareExpected("900150983cd24fb0d6963f7d28e17f70", md5_line).words,
            "不一致: 貼り付けた MD5 は計算した値と違います\n"
            "計算した値: 900150983cd24fb0d6963f7d28e17f72\n"
            "貼り付けた値: 900150983cd24fb0d6963f7d28e17f70");
  // SHA256 is a digest the window can compute, so the words name the buttons to press before the
  // file is read again.
  EXPECT_EQ(CompareExpected(kSha256Abc, md5_line).words,
            "このファイルの SHA256 は計算されていません。Hash計算 と SHA256 "
            "を押してからファイルを読み込んでください");
  // 128 zeros read as a SHA512 by their length. No button of the window would help here, so the
  // words lead to the command line instead.
  EXPECT_EQ(CompareExpected(std::string(128, '0'), md5_line).words,
            "SHA512 はウィンドウでは計算しません。peruton-cli --expect sha512:HEX FILE "
            "で比べられます");
  // A blank field is no error: it gets the hint on what can be pasted, even though a digest is
  // there to compare.
  EXPECT_EQ(CompareExpected("", md5_line).words, kExpectedHint);
  // For a text that is no digest the words are the problem that ReadPastedDigest reports, so the
  // reason reaches the user unchanged.
  EXPECT_EQ(CompareExpected("xyz", md5_line).words, "16進数ではありません: xyz");
}

}  // namespace
}  // namespace peruton
