// CRC-16 and CRC-32 engines and every kernel: check values, single bytes, pieces, the shared
// vectors, and each fast kernel against the byte-at-a-time reference on random inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hash/crc16.h"
#include "hash/crc32.h"
#include "hash/crc_kernels.h"
#include "hash/crc_tables.h"
#include "hash/kernel_testing.h"
#include "tests/hash/hash_vectors.h"

namespace peruton {
namespace {

using crc::Kernel;

// The text of one CRC engine over `bytes` fed in pieces of `piece` bytes.
template <typename Engine, typename Value>
std::string CrcText(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  Engine engine;
  Value running;
  engine.Init(running);
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    engine.Update(running, bytes.data() + i, std::min(piece, bytes.size() - i));
  }
  return engine.Final(running);
}

std::string Crc16Text(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  return CrcText<Crc16, Crc16Value>(bytes, piece);
}
std::string Crc32Text(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  return CrcText<Crc32, Crc32Value>(bytes, piece);
}

// Test names from the kernel names.
std::string KernelParamName(const ::testing::TestParamInfo<Kernel>& info) {
  return crc::KernelName(info.param);
}

TEST(CrcTables, EntriesOfTheByteTables) {
  EXPECT_EQ(crc::Crc16::kSlices[0][1], 0x1189);
  EXPECT_EQ(crc::Crc16::kSlices[0][255], 0x0F78);
  EXPECT_EQ(crc::Crc32::kSlices[0][1], 0x77073096u);
  EXPECT_EQ(crc::Crc32::kSlices[0][255], 0x2D02EF8Du);
}

// Final gives the text and leaves the running value as it is, for both engines: the same text
// again, and more bytes may follow.
TEST(CrcEngines, FinalLeavesTheRunningValue) {
  const auto* a = reinterpret_cast<const std::uint8_t*>("a");
  Crc16 crc16;
  Crc16Value running16;
  crc16.Init(running16);
  EXPECT_EQ(crc16.Final(running16), "FFFF");
  EXPECT_EQ(running16, 0xFFFF);
  crc16.Update(running16, a, 1);
  EXPECT_EQ(crc16.Final(running16), "7D08");
  EXPECT_EQ(crc16.Final(running16), "7D08");

  Crc32 crc32;
  Crc32Value running32;
  crc32.Init(running32);
  EXPECT_EQ(running32, 0xFFFFFFFFu);
  crc32.Update(running32, reinterpret_cast<const std::uint8_t*>("123456789"), 9);
  EXPECT_EQ(crc32.Final(running32), "CBF43926");
  EXPECT_EQ(running32, ~0xCBF43926u);
  EXPECT_EQ(crc32.Final(running32), "CBF43926");
  // Fed on after a Final, it is the CRC of all the bytes: "123456789a".
  crc32.Update(running32, a, 1);
  EXPECT_EQ(crc32.Final(running32),
            Crc32Text({'1', '2', '3', '4', '5', '6', '7', '8', '9', 'a'}, 10));
}

TEST(CrcEngines, SingleBytesAgainstTheBitwiseDefinition) {
  for (int b = 0; b < 256; ++b) {
    std::uint32_t r16 = 0xFFFF, r32 = 0xFFFFFFFF;
    r16 ^= static_cast<std::uint32_t>(b);
    r32 ^= static_cast<std::uint32_t>(b);
    for (int bit = 0; bit < 8; ++bit) {
      r16 = (r16 & 1) ? (r16 >> 1) ^ 0x8408 : r16 >> 1;
      r32 = (r32 & 1) ? (r32 >> 1) ^ 0xEDB88320 : r32 >> 1;
    }
    const std::vector<std::uint8_t> one = {static_cast<std::uint8_t>(b)};
    char expected16[16], expected32[16];
    std::snprintf(expected16, sizeof expected16, "%04X", r16);
    std::snprintf(expected32, sizeof expected32, "%08X", ~r32);
    EXPECT_EQ(Crc16Text(one, 1), expected16) << "byte " << b;
    EXPECT_EQ(Crc32Text(one, 1), expected32) << "byte " << b;
  }
}

// Restores the best kernel when a test that forced one ends.
class KernelTest : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!crc::KernelSupported(GetParam())) {
      GTEST_SKIP() << crc::KernelName(GetParam()) << " is not supported on this CPU";
    }
    ASSERT_TRUE(crc::ForceKernel(GetParam()));
  }
  void TearDown() override { crc::ForceKernel(std::nullopt); }
};

TEST_P(KernelTest, EnginesUseTheForcedKernel) {
  EXPECT_EQ(crc::ActiveKernel(), GetParam());
}

TEST_P(KernelTest, SharedVectors) {
  for (const testing::HashVector& row : testing::HashVectors()) {
    const std::vector<std::uint8_t> bytes = row.Bytes();
    EXPECT_EQ(Crc16Text(bytes, bytes.size() + 1), row.crc16) << row.name;
    EXPECT_EQ(Crc32Text(bytes, bytes.size() + 1), row.crc32) << row.name;
  }
}

TEST_P(KernelTest, PiecesGiveTheSameValue) {
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(5 * 8192 + 333);
  const std::string whole16 = Crc16Text(bytes, bytes.size());
  const std::string whole32 = Crc32Text(bytes, bytes.size());
  for (std::size_t piece : {1, 63, 64, 65, 255, 256, 257, 8192}) {
    EXPECT_EQ(Crc16Text(bytes, piece), whole16) << "pieces of " << piece;
    EXPECT_EQ(Crc32Text(bytes, piece), whole32) << "pieces of " << piece;
  }
}

// Random bytes at every alignment within a cache line, random starting registers, every length
// up to a few folding steps and some long ones.
using FastKernelTest = KernelTest;

TEST_P(FastKernelTest, EqualsTheReferenceOnRandomInputs) {
  std::mt19937_64 random(20240601);
  std::vector<std::uint8_t> data(200000 + 64);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 1200; ++n) lengths.push_back(n);
  for (int i = 0; i < 200; ++i) lengths.push_back(random() % 200000);
  for (std::size_t n : lengths) {
    const std::size_t offset = random() % 64;
    const auto reg16 = static_cast<std::uint16_t>(random());
    const auto reg32 = static_cast<std::uint32_t>(random());
    const std::uint8_t* p = data.data() + offset;
    ASSERT_EQ(crc::Crc16UpdateWith(GetParam(), reg16, p, n), crc::Crc16Bytewise(reg16, p, n))
        << "length " << n << " offset " << offset;
    ASSERT_EQ(crc::Crc32UpdateWith(GetParam(), reg32, p, n), crc::Crc32Bytewise(reg32, p, n))
        << "length " << n << " offset " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, KernelTest, ::testing::ValuesIn(crc::kAllKernels),
                         KernelParamName);

INSTANTIATE_TEST_SUITE_P(FastKernels, FastKernelTest,
                         ::testing::Values(Kernel::kSlice8, Kernel::kPclmul, Kernel::kVpclmul),
                         KernelParamName);

TEST(KernelDispatch, BestSupportedKernelByDefault) {
  Kernel best = Kernel::kBytewise;
  for (Kernel k : crc::kAllKernels) {
    if (crc::KernelSupported(k)) best = k;
  }
  EXPECT_EQ(crc::ActiveKernel(), best);
  EXPECT_TRUE(crc::KernelSupported(Kernel::kBytewise));
  EXPECT_TRUE(crc::KernelSupported(Kernel::kSlice8));
}

}  // namespace
}  // namespace peruton
