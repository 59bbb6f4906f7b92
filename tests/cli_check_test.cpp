// peruton-cli's SHA digests, --sums, --check and --expect as a whole process, with answers fixed
// in the test so that Linux (libcrypto) and Windows under Wine (CNG) are held to the same ones.
// The comparison with the real sha256sum, md5sum and cksfv is checksum_tools_test.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "platform/error_text.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::CliResult;
using test::Quote;
using test::RunCli;

// The digests of the nine bytes 123456789 with no newline after them, in the lower-case hex the
// program prints.
constexpr const char* kDigitsSha1 = "f7c3bc1d808e04732adf679965ccc34ca7ae3441";
constexpr const char* kDigitsSha256 =
    "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225";
constexpr const char* kDigitsSha512 =
    "d9e6762dd1c8eaf6d61b3c6192fc408d4d6d5f1176d0c29169bc24e71c3f274ad27fcd5811b313d681f7e55ec02"
    "d73d499c95455b6b5bb503acf574fba8ffe85";
constexpr const char* kDigitsMd5 = "25f9e794323b453885f5181f1b624d0b";
constexpr const char* kAbcSha256 =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Members are initialised in the order they are declared, so dir_ must stay ahead of the paths
// made from it. missing_ is only a path: nothing is written there, and tests use it for a file
// that cannot be opened.
class CliCheck : public ::testing::Test {
 protected:
  CliResult Run(const std::string& args) { return RunCli(dir_, args); }
  test::TempDir dir_;
  const std::string digits_ = dir_.Write("digits", "123456789");
  const std::string abc_ = dir_.Write("abc", "abc");
  const std::string missing_ = dir_.Path("missing");
};

TEST_F(CliCheck, ShaDigestsInTheHashLineJsonAndCsv) {
  // The flags are given out of order on purpose: the output order is MD5, SHA1, SHA256, SHA512
  // whatever the order asked.
  const CliResult text = Run("--sha1 --md5 --sha512 --sha256 " + Quote(digits_));
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find(std::string("\n  MD5 = ") + kDigitsMd5 + "  SHA1 = " + kDigitsSha1 +
                          "  SHA256 = " + kDigitsSha256 + "  SHA512 = " + kDigitsSha512 + "\n"),
            std::string::npos)
      << text.out;
  // A digest that was asked for but could not be computed is null, while one not asked for has no
  // key at all.
  const CliResult json = Run("--json --sha256 " + Quote(digits_) + " " + Quote(missing_));
  EXPECT_NE(json.out.find(std::string(",\"sha256\":\"") + kDigitsSha256 + "\",\"content_type\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(",\"sha256\":null,\"content_type\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"sha1\""), std::string::npos) << json.out;
  // The CSV field keeps the two blanks that stand before each digest in the hash line.
  const CliResult csv = Run("--csv --sha1 " + Quote(digits_));
  EXPECT_NE(csv.out.find(std::string(",  SHA1 = ") + kDigitsSha1 + ","), std::string::npos)
      << csv.out;
}

TEST_F(CliCheck, SumsWriteChecksumFileLines) {
  // With several algorithms the lines are grouped by file, not by algorithm. The SFV form takes no
  // digest flag, puts the name first and writes its CRC in upper case.
  struct Case {
    const char* flags;
    std::string out;
  } cases[] = {
      {"--sums --sha256",
       std::string(kDigitsSha256) + "  " + digits_ + "\n" + kAbcSha256 + "  " + abc_ + "\n"},
      {"--sums=bsd --md5 --sha1", "MD5 (" + digits_ + ") = " + kDigitsMd5 + "\nSHA1 (" + digits_ +
                                      ") = " + kDigitsSha1 + "\nMD5 (" + abc_ +
                                      ") = 900150983cd24fb0d6963f7d28e17f72\nSHA1 (" + abc_ +
                                      ") = a9993e364706816aba3e25717850c26c9cd0d89d\n"},
      {"--sums=sfv", digits_ + " CBF43926\n" + abc_ + " 352441C2\n"},
  };
  for (const Case& c : cases) {
    const CliResult r = Run(std::string(c.flags) + " " + Quote(digits_) + " " + Quote(abc_));
    EXPECT_EQ(r.status, 0) << c.flags << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.flags;
  }
  // A file that is not there has no line; it is an error, as in sha256sum.
  const CliResult r = Run("--sums --sha256 " + Quote(missing_) + " " + Quote(abc_));
  // The missing file fails the run but does not stop it: the line for the file after it is still
  // written.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kAbcSha256) + "  " + abc_ + "\n");
  // ENOENT, and ERROR_FILE_NOT_FOUND on Windows, are both 2.
  EXPECT_EQ(r.err, "peruton-cli: " + missing_ + ": " + ErrorReason(2) + "\n");
}

#ifndef _WIN32
// An SFV line has no way to escape a line break in a name, so the file is left out and reported,
// and the next one is still listed.
TEST_F(CliCheck, SumsRefuseANameSfvCannotHold) {
  const std::string odd = dir_.Write("new\nline", "x");
  const CliResult r = Run("--sums=sfv " + Quote(odd) + " " + Quote(abc_));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, abc_ + " 352441C2\n");
  // The name is shown with a backslash and an n in place of its line break, which keeps the
  // message on one line.
  EXPECT_EQ(r.err,
            "peruton-cli: " + dir_.Path("new\\nline") + ": an SFV file cannot hold this name\n");
}
#endif

// One table of checksum files, each with the verdict lines and exit status of sha256sum -c.
TEST_F(CliCheck, CheckAnswersAsSha256sumDoes) {
  // Sixty-four zeros have the form of a SHA-256 digest, so the line is read as valid and fails as
  // a mismatch, not as malformed.
  const std::string bad(64, '0');
  // A malformed line alone does not fail a run that has a valid line, unless --strict is given; a
  // file with no valid line fails even without it. The last case mixes a bare MD5 line, a tagged
  // SHA512 line and an SFV line with a lower-case CRC, so the algorithm is chosen line by line,
  // and digits_ is reported twice because it is listed twice.
  struct Case {
    const char* name;
    std::string sums;
    const char* flags;
    std::string out;
    int status;
  } cases[] = {
      {"Good", std::string(kDigitsSha256) + "  " + digits_ + "\n" + kAbcSha256 + "  " + abc_ + "\n",
       "", digits_ + ": OK\n" + abc_ + ": OK\n", 0},
      {"Mismatch", bad + "  " + digits_ + "\n" + kAbcSha256 + "  " + abc_ + "\n", "",
       digits_ + ": FAILED\n" + abc_ + ": OK\n", 1},
      {"Missing", std::string(kAbcSha256) + "  " + missing_ + "\n", "",
       missing_ + ": FAILED open or read\n", 1},
      {"MissingIgnored",
       std::string(kAbcSha256) + "  " + missing_ + "\n" + kAbcSha256 + "  " + abc_ + "\n",
       "--ignore-missing", abc_ + ": OK\n", 0},
      {"Quiet", bad + "  " + digits_ + "\n" + kAbcSha256 + "  " + abc_ + "\n", "--quiet",
       digits_ + ": FAILED\n", 1},
      {"Status", bad + "  " + digits_ + "\n", "--status", "", 1},
      {"MalformedPasses", "garbage\n" + std::string(kAbcSha256) + "  " + abc_ + "\n", "",
       abc_ + ": OK\n", 0},
      {"MalformedStrict", "garbage\n" + std::string(kAbcSha256) + "  " + abc_ + "\n", "--strict",
       abc_ + ": OK\n", 1},
      {"OnlyMalformed", "garbage\n", "", "", 1},
      {"MixedAlgorithmsCrLfNoFinalNewline",
       std::string(kDigitsMd5) + "  " + digits_ + "\r\nSHA512 (" + digits_ +
           ") = " + kDigitsSha512 + "\r\n# comment\r\n\r\n" + abc_ + " 352441c2",
       "", digits_ + ": OK\n" + digits_ + ": OK\n" + abc_ + ": OK\n", 0},
  };
  for (const Case& c : cases) {
    const std::string sums = dir_.Write("SUMS", c.sums);
    const CliResult r = Run(std::string("--check ") + c.flags + " " + Quote(sums));
    // Standard error is only printed on a failure here; its wording is checked in the next test.
    EXPECT_EQ(r.out, c.out) << c.name << "\n" << r.err;
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
  }
}

TEST_F(CliCheck, CheckWarnsOnStandardError) {
  // One line for each kind of trouble: malformed, mismatched and unreadable. Each total is
  // therefore 1, which also fixes the singular wording of the warnings.
  const std::string sums = dir_.Write("SUMS", "garbage\n" + std::string(64, '0') + "  " + abc_ +
                                                  "\n" + kAbcSha256 + "  " + missing_ + "\n");
  const CliResult r = Run("--check --warn " + Quote(sums));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, abc_ + ": FAILED\n" + missing_ + ": FAILED open or read\n");
  // Messages about single lines come first, with the line number in the checksum file, and the
  // totals follow. The mismatch is named on standard output and only counted here.
  EXPECT_EQ(r.err, "peruton-cli: " + sums + ": 1: improperly formatted checksum line\n" +
                       "peruton-cli: " + missing_ + ": ファイルがありません\n" +
                       "peruton-cli: WARNING: 1 line is improperly formatted\n"
                       "peruton-cli: WARNING: 1 listed file could not be read\n"
                       "peruton-cli: WARNING: 1 computed checksum did NOT match\n");
}

TEST_F(CliCheck, ExpectComparesOneDigest) {
  // A bare digest picks its algorithm by length, 64 hex digits for SHA256 and 8 for the CRC, while
  // a prefix such as SHA1: names it; letter case does not matter. --quiet drops only the OK line,
  // and --status drops FAILED too, leaving the exit status as the answer.
  struct Case {
    std::string flags;
    std::string out;
    int status;
  } cases[] = {
      {std::string("--expect ") + kDigitsSha256 + " " + Quote(digits_), digits_ + ": OK\n", 0},
      {"--expect SHA1:F7C3BC1D808E04732ADF679965CCC34CA7AE3441 " + Quote(digits_),
       digits_ + ": OK\n", 0},
      {"--expect cbf43926 " + Quote(digits_), digits_ + ": OK\n", 0},
      {"--expect cbf43926 --quiet " + Quote(digits_), "", 0},
      {std::string("--expect ") + kAbcSha256 + " " + Quote(digits_), digits_ + ": FAILED\n", 1},
      {std::string("--expect ") + kAbcSha256 + " --status " + Quote(digits_), "", 1},
      {std::string("--expect ") + kAbcSha256 + " " + Quote(missing_),
       missing_ + ": FAILED open or read\n", 1},
  };
  for (const Case& c : cases) {
    const CliResult r = Run(c.flags);
    EXPECT_EQ(r.out, c.out) << c.flags << "\n" << r.err;
    EXPECT_EQ(r.status, c.status) << c.flags << "\n" << r.err;
  }
  // The table compares only standard output, so the mismatch is run again to check the message
  // that gives the algorithm, the computed digest and the expected one.
  const CliResult r = Run(std::string("--expect ") + kAbcSha256 + " " + Quote(digits_));
  EXPECT_EQ(r.err, "peruton-cli: " + digits_ + ": SHA256 is " + kDigitsSha256 + ", not " +
                       kAbcSha256 + "\n");
}

}  // namespace
}  // namespace peruton
