// MD5 engine: RFC 1321 suite, padding edges, pieces, the 64-bit bit count, context clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hash/hex.h"
#include "hash/md5.h"
#include "tests/hash/hash_vectors.h"

namespace peruton {
namespace {

// Messages with known digests go through Init, Update and Final, and the 16 result bytes are
// compared as uppercase hex. Md5Of is the common path: it cuts the input into slices of `piece`
// bytes, the last one shorter, so whole and sliced runs differ only in that argument. `piece` must
// not be zero, or the loop would never advance. Tests that look into the context, or use it twice,
// make the three calls themselves.
std::string Md5Of(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  Md5 engine;
  Md5Context context;
  engine.Init(context);
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    engine.Update(context, bytes.data() + i, std::min(piece, bytes.size() - i));
  }
  std::uint8_t digest[16];
  engine.Final(digest, context);
  return HexUpper(digest, 16);
}

// Takes the length from the string, so the terminating zero is not hashed and "" gives an empty
// vector.
std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

struct RfcCase {
  const char* message;
  const char* digest;
};

TEST(Md5Engine, Rfc1321TestSuite) {
  const RfcCase cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const RfcCase& c : cases) {
    // Each message is shorter than 1 << 20 bytes and goes in with one Update; the empty one gets
    // none, so its digest comes from Init and Final alone.
    EXPECT_EQ(Md5Of(Bytes(c.message), 1 << 20), c.digest) << '"' << c.message << '"';
  }
}

TEST(Md5Engine, SharedVectors) {
  for (const testing::HashVector& row : testing::HashVectors()) {
    EXPECT_EQ(Md5Of(row.Bytes(), 1 << 20), row.md5) << row.name;
  }
}

TEST(Md5Engine, PiecesGiveTheSameDigest) {
  // 24653 bytes are 385 blocks of 64 and 13 bytes over, so Final always has a partial block to
  // pad.
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(3 * 8192 + 77);
  const std::string whole = Md5Of(bytes, bytes.size());
  // Pieces of 63 and 65 drift across the 64-byte block boundaries, while 64 and 8192 stay on them.
  for (std::size_t piece : {1, 63, 64, 65, 8192}) {
    EXPECT_EQ(Md5Of(bytes, piece), whole) << "pieces of " << piece;
  }
}

TEST(Md5Engine, FinalClearsTheContextAndInitStartsAfresh) {
  Md5 engine;
  Md5Context context;
  engine.Init(context);
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(100);
  engine.Update(context, bytes.data(), bytes.size());
  std::uint8_t digest[16];
  engine.Final(digest, context);

  Md5Context zero;
  // memset also zeroes any padding inside the struct, which the memcmp over its full size compares
  // too.
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);

  engine.Init(context);
  engine.Update(context, reinterpret_cast<const std::uint8_t*>("abc"), 3);
  engine.Final(digest, context);
  EXPECT_EQ(HexUpper(digest, 16), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Md5Engine, EncodeAndDecodeAreLittleEndian) {
  const std::uint32_t words[2] = {0x04030201, 0xA0B0C0D0};
  std::uint8_t bytes[8];
  Md5::Encode(bytes, words, 8);
  const std::uint8_t expected[8] = {1, 2, 3, 4, 0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  std::uint32_t back[2];
  Md5::Decode(back, bytes, 8);
  EXPECT_EQ(back[0], words[0]);
  EXPECT_EQ(back[1], words[1]);
}

// 2^29 bytes make 2^32 bits: the count's low word wraps and carries into the high word.
TEST(Md5Engine, BitCountPassesTwoToThe32) {
  const std::vector<std::uint8_t> mebibyte = testing::CycleBytes(1 << 20);
  Md5 engine;
  Md5Context context;
  engine.Init(context);
  // 256 updates of 2^20 bytes are 2^28 bytes or 2^31 bits, the top bit of the low word; the second
  // round adds as many again.
  for (int i = 0; i < 256; ++i) engine.Update(context, mebibyte.data(), mebibyte.size());
  EXPECT_EQ(context.Count[0], 0x80000000u);
  EXPECT_EQ(context.Count[1], 0u);
  for (int i = 0; i < 256; ++i) engine.Update(context, mebibyte.data(), mebibyte.size());
  EXPECT_EQ(context.Count[0], 0u);
  EXPECT_EQ(context.Count[1], 1u);
  // Three more bytes add 24 bits and leave the high word at 1. MD5 appends the 64-bit count to the
  // message, so the digest below depends on both words.
  engine.Update(context, reinterpret_cast<const std::uint8_t*>("xyz"), 3);
  EXPECT_EQ(context.Count[0], 24u);
  EXPECT_EQ(context.Count[1], 1u);
  std::uint8_t digest[16];
  engine.Final(digest, context);
  EXPECT_EQ(HexUpper(digest, 16), "DE3A4FFC5841147979E666213027DCE1");
}

}  // namespace
}  // namespace peruton
