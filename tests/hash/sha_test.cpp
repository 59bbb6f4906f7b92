// The SHA engines of the host's library against one table of vectors, fed whole and in pieces;
// and the SHA digests through the single-file digester (directly, read ahead beside MD5, turned
// on late) and the batch, which must be the engines' digests of the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash/batch_digester.h"
#include "hash/file_digester.h"
#include "hash/hex.h"
#include "hash/sha.h"
#include "tests/hash/sha_vectors.h"
#include "tests/testutil.h"

namespace peruton {
namespace {

struct Algorithm {
  ShaAlgorithm algorithm;
  const char* name;
  const char* testing::ShaVector::*expected;
};
constexpr Algorithm kAlgorithms[] = {
    {ShaAlgorithm::kSha1, "SHA-1", &testing::ShaVector::sha1},
    {ShaAlgorithm::kSha256, "SHA-256", &testing::ShaVector::sha256},
    {ShaAlgorithm::kSha512, "SHA-512", &testing::ShaVector::sha512},
};

// The digest of `bytes` fed in pieces of `piece` bytes (all at once for 0).
std::string Digest(ShaAlgorithm algorithm, const std::vector<std::uint8_t>& bytes,
                   std::size_t piece = 0) {
  ShaContext context(algorithm);
  if (piece == 0) piece = bytes.size() + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    context.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  std::uint8_t digest[kMaxShaDigestSize];
  context.Final(digest);
  return HexUpper(digest, ShaDigestSize(algorithm));
}

TEST(ShaEngine, VectorsWholeAndInPieces) {
  // Pieces that cut the 64- and 128-byte blocks everywhere, and the digester's block.
  const std::size_t pieces[] = {0, 1, 63, 64, 65, 127, 128, 129, 8192, 100003};
  for (const testing::ShaVector& v : testing::ShaVectors()) {
    const std::vector<std::uint8_t> bytes = v.Bytes();
    for (const Algorithm& a : kAlgorithms) {
      for (std::size_t piece : pieces) {
        if (piece == 1 && bytes.size() > 100000) continue;  // a million calls say nothing more
        EXPECT_EQ(Digest(a.algorithm, bytes, piece), v.*a.expected)
            << v.name << " " << a.name << " in pieces of " << piece;
      }
    }
  }
}

TEST(ShaEngine, ContextsRunSideBySideAndMove) {
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  ShaContext first(ShaAlgorithm::kSha256);
  ShaContext second(ShaAlgorithm::kSha256);
  first.Update(abc.data(), 1);
  second.Update(abc.data(), 3);
  ShaContext moved = std::move(first);
  moved.Update(abc.data() + 1, 2);
  std::uint8_t a[32], b[32];
  moved.Final(a);
  second.Final(b);
  EXPECT_EQ(HexUpper(a, 32), testing::ShaVectors()[1].sha256);
  EXPECT_EQ(HexUpper(b, 32), testing::ShaVectors()[1].sha256);
}

class ShaDigesterTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  test::TempDir dir_;
};

// Which engines are on decides who runs SHA: the digest's thread (read directly below 1 MiB,
// read ahead above), or the reading thread beside MD5. Every way gives the engines' digests.
TEST_F(ShaDigesterTest, SingleFileGivesTheEngineDigestsWhoeverRunsThem) {
  struct Case {
    const char* name;
    DigestSwitches on;
  };
  const Case cases[] = {
      {"Sha256Alone", {false, false, false, false, true, false}},
      {"AllThreeShas", {false, false, false, true, true, true}},
      {"BesideMd5", {true, false, false, false, true, false}},
      {"BesideMd5AndCrcs", {true, true, true, true, true, true}},
      {"BesideCrc32", {false, false, true, false, false, true}},
  };
  const std::size_t sizes[] = {0, 1000, 524289, 1048576, 3000017};
  for (std::size_t size : sizes) {
    const std::vector<std::uint8_t> bytes = testing::CycleBytes(size);
    const std::string path = Write("f" + std::to_string(size), bytes);
    for (const Case& c : cases) {
      FileDigester dig;
      dig.SetSwitches(c.on);
      const DigestResult r = dig.HashFile(path);
      ASSERT_TRUE(r.ok) << c.name << " " << size;
      EXPECT_EQ(r.sha1, c.on.sha1 ? Lower(Digest(ShaAlgorithm::kSha1, bytes)) : "")
          << c.name << " " << size;
      EXPECT_EQ(r.sha256, c.on.sha256 ? Lower(Digest(ShaAlgorithm::kSha256, bytes)) : "")
          << c.name << " " << size;
      EXPECT_EQ(r.sha512, c.on.sha512 ? Lower(Digest(ShaAlgorithm::kSha512, bytes)) : "")
          << c.name << " " << size;
    }
  }
}

// A SHA switch turned on during a pause catches up on the bytes it missed; one that runs on the
// reading thread beside MD5, switched off and on again, still covers the whole file.
TEST_F(ShaDigesterTest, SwitchesChangedDuringPausesGiveWholeFileDigests) {
  struct Case {
    const char* name;
    DigestSwitches at_start;
    std::vector<int> flip_sha256_at;  // pauses at which the SHA-256 switch flips
  };
  const Case cases[] = {
      {"OnAtFirstPause", {false, false, true}, {0}},
      {"OnAtThirdPauseBesideMd5", {true}, {2}},
      {"AheadOffThenOnAgain", {true, false, false, false, true}, {0, 2}},
      {"DirectOffThenOnAgain", {false, false, false, false, true}, {1, 3}},
  };
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(3000017);
  const std::string path = Write("f", bytes);
  const std::string want = Digest(ShaAlgorithm::kSha256, bytes);
  for (const Case& c : cases) {
    FileDigester dig;
    dig.SetSwitches(c.at_start);
    int pause = 0;
    dig.SetPauseHook([&](std::uint64_t, std::uint64_t) {
      for (int at : c.flip_sha256_at) {
        if (at == pause) dig.SetUseSha256(!dig.UseSha256());
      }
      ++pause;
    });
    const DigestResult r = dig.HashFile(path);
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_TRUE(dig.UseSha256()) << c.name;
    EXPECT_EQ(r.sha256, Lower(want)) << c.name;
  }
}

// A cancelled run, or one whose read failed, gives no SHA digest; the next run digests afresh.
TEST_F(ShaDigesterTest, CancelAndReadFailureGiveNoDigest) {
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  const std::string small = Write("abc", abc);
  const std::string large = Write("large", testing::CycleBytes(3000017));
  for (bool md5 : {false, true}) {
    test::FaultyFileSystem files;
    files.fail_read_at[large] = 1000000;
    FileDigester dig(files);
    dig.SetSwitches(DigestSwitches{md5, false, false, true, true, true});
    const DigestResult failed = dig.HashFile(large);
    EXPECT_FALSE(failed.ok) << md5;
    ASSERT_TRUE(failed.failure) << md5;
    EXPECT_EQ(std::string(failed.failure->what()), kReadErrorText);
    EXPECT_EQ(failed.sha1 + failed.sha256 + failed.sha512, "") << md5;
    dig.SetPauseHook([&](std::uint64_t, std::uint64_t) { dig.Cancel(); });
    files.fail_read_at.clear();
    const DigestResult cancelled = dig.HashFile(large);
    EXPECT_FALSE(cancelled.ok) << md5;
    EXPECT_FALSE(cancelled.failure) << md5;
    EXPECT_EQ(cancelled.sha1 + cancelled.sha256 + cancelled.sha512, "") << md5;
    dig.SetPauseHook(nullptr);
    const DigestResult r = dig.HashFile(small);
    ASSERT_TRUE(r.ok) << md5;
    EXPECT_EQ(r.sha1, Lower(testing::ShaVectors()[1].sha1)) << md5;
    EXPECT_EQ(r.sha256, Lower(testing::ShaVectors()[1].sha256)) << md5;
    EXPECT_EQ(r.sha512, Lower(testing::ShaVectors()[1].sha512)) << md5;
  }
}

// The batch runs SHA beside the MD5 lanes, each file's engines on its own pieces.
TEST_F(ShaDigesterTest, BatchGivesTheEngineDigestsOfEachFile) {
  const std::size_t sizes[] = {0, 3, 65536, 65537, 1000000, 3000017, 129};
  std::vector<std::string> paths;
  std::vector<std::vector<std::uint8_t>> contents;
  for (std::size_t size : sizes) {
    contents.push_back(testing::CycleBytes(size));
    paths.push_back(Write("b" + std::to_string(size), contents.back()));
  }
  for (bool md5 : {false, true}) {
    BatchDigester batch;
    batch.SetUse(DigestSwitches{md5, false, true, true, true, true});
    std::vector<BatchDigest> got(paths.size());
    batch.DigestAll(paths, [&](std::size_t i, BatchDigest d) { got[i] = std::move(d); });
    for (std::size_t i = 0; i < paths.size(); ++i) {
      ASSERT_EQ(got[i].outcome, BatchDigest::Outcome::kDigested) << sizes[i];
      EXPECT_EQ(got[i].sha1, Digest(ShaAlgorithm::kSha1, contents[i])) << sizes[i];
      EXPECT_EQ(got[i].sha256, Digest(ShaAlgorithm::kSha256, contents[i])) << sizes[i];
      EXPECT_EQ(got[i].sha512, Digest(ShaAlgorithm::kSha512, contents[i])) << sizes[i];
      EXPECT_EQ(got[i].md5.empty(), !md5) << sizes[i];
    }
  }
}

}  // namespace
}  // namespace peruton
