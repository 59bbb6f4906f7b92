// The three runs on the one digest pipeline (the single-file digester, the batch's lanes and
// standard input) give the same digests for the same bytes and the same failure for a read that
// fails at byte N, through the faulty file system.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/stdin_input.h"
#include "hash/batch_digester.h"
#include "hash/file_digester.h"
#include "tests/hash/hash_vectors.h"
#include "tests/testutil.h"

namespace peruton {
namespace {

// What one run gave: upper-case texts when it digested, else its failure.
struct Outcome {
  // Defaults to a failure, so an outcome that is never filled in compares unequal to a digested
  // one.
  bool ok = false;
  std::string md5, crc16, crc32;
  std::string failure;
  int error_number = 0;
  // Compares each field, so one EXPECT_EQ checks the digests on success and both the text and the
  // number of the error on failure.
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this operator through the namespace of Outcome and prints both sides of a
// mismatch with it.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{ok " << o.ok << ", " << o.md5 << " " << o.crc16 << " " << o.crc32 << ", \""
            << o.failure << "\" " << o.error_number << "}";
}

Outcome Digested(std::string md5, std::string crc16, std::string crc32) {
  Outcome o;
  o.ok = true;
  o.md5 = std::move(md5);
  o.crc16 = std::move(crc16);
  o.crc32 = std::move(crc32);
  return o;
}

// Copies the text and number out, so the result may outlive the error. A null pointer gives a
// failure with empty text and number 0, which still differs from the injected read error.
Outcome Failed(const FileError* failure) {
  Outcome o;
  if (failure) {
    o.failure = failure->what();
    o.error_number = failure->ErrorNumber();
  }
  return o;
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

Outcome Single(const FileSystem& files, const std::string& path) {
  FileDigester dig(files);
  dig.SetUseMd5(true);
  dig.SetUseCrc16(true);
  dig.SetUseCrc32(true);
  const DigestResult digest = dig.HashFile(path);
  if (!digest.ok) return Failed(digest.failure ? &*digest.failure : nullptr);
  return Digested(Upper(digest.md5), Upper(digest.crc16), Upper(digest.crc32));
}

// The batch's texts are compared as they come, without Upper, so this also holds the batch to
// upper-case output. The callback fills the local outcome by reference, and the result is read
// once DigestAll returns.
Outcome Batch(const FileSystem& files, const std::string& path) {
  BatchDigester batch(files);
  batch.SetUse(true, true, true);
  Outcome o;
  batch.DigestAll({path}, [&](std::size_t, BatchDigest d) {
    o = d.outcome == BatchDigest::Outcome::kDigested ? Digested(d.md5, d.crc16, d.crc32)
                                                     : Failed(d.failure ? &*d.failure : nullptr);
  });
  return o;
}

// An opened file stands in for standard input. Value() is taken unchecked because the injected
// fault concerns reads, so opening is expected to succeed even when the failure is at byte 0.
Outcome Stream(const FileSystem& files, const std::string& path) {
  const auto in = files.Open(path).Value();
  const StandardInputCopy copy = ReadStandardInput(*in, DigestRequest{true, true, true}, nullptr);
  if (!copy.digest.ok) return Failed(copy.error ? &*copy.error : nullptr);
  return Digested(Upper(copy.digest.md5), Upper(copy.digest.crc16), Upper(copy.digest.crc32));
}

TEST(DigestPipeline, SameDigestsAndSameReadFailureForAllThreeRuns) {
  constexpr std::size_t kSize = 2000000;
  // No fault, then the first byte, two places further in, and the last byte, 1999999.
  const std::optional<std::uint64_t> fail_at[] = {std::nullopt, 0, 1024, 1000000, kSize - 1};
  test::TempDir dir;
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(kSize);
  const std::string path = dir.Write("f", {bytes.begin(), bytes.end()});
  const Outcome whole = Single(HostFileSystem(), path);
  // Stops here because a failed baseline would let three equally failing runs pass as agreement.
  ASSERT_TRUE(whole.ok);
  for (const auto& at : fail_at) {
    SCOPED_TRACE(at ? "failing at " + std::to_string(*at) : "whole");
    test::FaultyFileSystem files;
    if (at) files.fail_read_at[path] = *at;
    const FileError read_error(kReadErrorText, test::kInjectedReadError);
    const Outcome want = at ? Failed(&read_error) : whole;
    EXPECT_EQ(Single(files, path), want);
    EXPECT_EQ(Batch(files, path), want);
    EXPECT_EQ(Stream(files, path), want);
  }
}

// The SHA engines take the same road: the three runs give the same SHA digests, beside MD5 and
// without it, and the same failure for a read that fails.
TEST(DigestPipeline, SameShaDigestsAndSameReadFailureForAllThreeRuns) {
  constexpr std::size_t kSize = 2000000;
  test::TempDir dir;
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(kSize);
  const std::string path = dir.Write("f", {bytes.begin(), bytes.end()});
  for (const DigestSwitches on : {DigestSwitches{false, false, false, true, true, true},
                                  DigestSwitches{true, false, true, false, true, false}}) {
    SCOPED_TRACE(on.md5 ? "beside MD5" : "SHA alone");
    // The empty optional is the run without a fault; the other fails halfway through the 2000000
    // bytes.
    for (const std::optional<std::uint64_t> at : {std::optional<std::uint64_t>(), {1000000}}) {
      test::FaultyFileSystem files;
      if (at) files.fail_read_at[path] = *at;
      std::vector<std::string> outcomes;
      FileDigester single(files);
      single.SetSwitches(on);
      const DigestResult digest = single.HashFile(path);
      // The chosen digests are joined into one text, or the error's text takes their place, so the
      // runs compare as plain strings.
      outcomes.push_back(digest.ok ? Upper(digest.sha1 + digest.sha256 + digest.sha512)
                                   : digest.failure->what());
      BatchDigester batch(files);
      batch.SetUse(on);
      batch.DigestAll({path}, [&](std::size_t, BatchDigest d) {
        outcomes.push_back(d.outcome == BatchDigest::Outcome::kDigested
                               ? d.sha1 + d.sha256 + d.sha512
                               : d.failure->what());
      });
      // The opened stream is a temporary that lives until the end of this full expression, long
      // enough for the whole read.
      const StandardInputCopy copy = ReadStandardInput(*files.Open(path).Value(), on, nullptr);
      outcomes.push_back(copy.digest.ok
                             ? Upper(copy.digest.sha1 + copy.digest.sha256 + copy.digest.sha512)
                             : copy.error->what());
      // The batch must call back exactly once. With no call there would be two entries, and
      // standard input's result would sit at the batch's index.
      ASSERT_EQ(outcomes.size(), 3u);
      // Two hex digits for each digest byte: with all three SHA digests on, 40 + 64 + 128 = 232;
      // with SHA-256 alone, 64.
      const std::size_t hex_digits =
          (on.sha1 ? 40u : 0u) + (on.sha256 ? 64u : 0u) + (on.sha512 ? 128u : 0u);
      // Pins the length of the first outcome, so three empty or partly filled texts cannot pass
      // merely by being equal.
      EXPECT_EQ(outcomes[0].size(), at ? std::string(kReadErrorText).size() : hex_digits);
      EXPECT_EQ(outcomes[1], outcomes[0]);
      EXPECT_EQ(outcomes[2], outcomes[0]);
    }
  }
}

}  // namespace
}  // namespace peruton
