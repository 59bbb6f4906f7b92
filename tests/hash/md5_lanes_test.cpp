// Lane-parallel MD5: every lane kernel this CPU runs against the shared vectors and the scalar
// engine, on streams that end at different times while other lanes go on.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hash/hex.h"
#include "hash/kernel_testing.h"
#include "hash/md5.h"
#include "hash/md5_lanes.h"
#include "tests/hash/hash_vectors.h"
#include "tests/hash/lane_streams.h"

namespace peruton {
namespace {

using md5::LaneKernel;

std::string ScalarMd5(const std::vector<std::uint8_t>& bytes) {
  Md5 engine;
  Md5Context context;
  engine.Init(context);
  engine.Update(context, bytes.data(), bytes.size());
  std::uint8_t digest[16];
  engine.Final(digest, context);
  return HexUpper(digest, 16);
}

class LaneKernelTest : public ::testing::TestWithParam<LaneKernel> {
 protected:
  void SetUp() override {
    if (!md5::LaneKernelSupported(GetParam())) {
      GTEST_SKIP() << md5::LaneKernelName(GetParam()) << " is not supported on this CPU";
    }
  }
};

TEST_P(LaneKernelTest, WidthOfTheKernel) {
  EXPECT_EQ(md5::Md5Lanes(GetParam()).Width(), md5::LaneWidth(GetParam()));
}

// All rows start together, so lanes end at 0, 1, 3, 9, 55, 56, 63, 64, 65 ... bytes while others
// run on to millions, and each freed lane takes the next row. Pieces differ from row to row:
// whole blocks, odd lengths, single bytes, the digester's 8192-byte blocks.
TEST_P(LaneKernelTest, SharedVectorsEndingAtDifferentTimes) {
  std::vector<std::vector<std::uint8_t>> streams;
  for (const testing::HashVector& row : testing::HashVectors()) streams.push_back(row.Bytes());
  const std::size_t pieces[] = {32 * 8192, 8192, 64, 1, 1000, 65, 4095, 63};
  md5::Md5Lanes lanes(GetParam());
  const std::vector<std::string> got = testing::DigestOnLanes(
      lanes, streams, [&](std::size_t stream, std::size_t) { return pieces[stream % 8]; });
  for (std::size_t i = 0; i < streams.size(); ++i) {
    EXPECT_EQ(got[i], testing::HashVectors()[i].md5) << testing::HashVectors()[i].name;
  }
}

TEST_P(LaneKernelTest, RandomStreamsAgainstTheScalarEngine) {
  std::mt19937_64 random(20261216);
  std::vector<std::vector<std::uint8_t>> streams;
  for (int i = 0; i < 80; ++i) {
    const std::size_t length = i % 4 == 0 ? random() % 130 : random() % 300000;
    std::vector<std::uint8_t> s(length);
    for (auto& b : s) b = static_cast<std::uint8_t>(random());
    streams.push_back(std::move(s));
  }
  md5::Md5Lanes lanes(GetParam());
  const std::vector<std::string> got = testing::DigestOnLanes(
      lanes, streams, [&](std::size_t, std::size_t) { return random() % 70000; });
  for (std::size_t i = 0; i < streams.size(); ++i) {
    EXPECT_EQ(got[i], ScalarMd5(streams[i])) << "stream " << i << " of " << streams[i].size();
  }
}

INSTANTIATE_TEST_SUITE_P(AllLaneKernels, LaneKernelTest, ::testing::ValuesIn(md5::kAllLaneKernels),
                         [](const ::testing::TestParamInfo<LaneKernel>& info) {
                           return std::string(md5::LaneKernelName(info.param));
                         });

TEST(LaneDispatch, WidestSupportedKernelByDefault) {
  LaneKernel widest = LaneKernel::kScalar;
  for (LaneKernel k : md5::kAllLaneKernels) {
    if (md5::LaneKernelSupported(k)) widest = k;
  }
  EXPECT_EQ(md5::ActiveLaneKernel(), widest);
  ASSERT_TRUE(md5::ForceLaneKernel(LaneKernel::kScalar));
  EXPECT_EQ(md5::ActiveLaneKernel(), LaneKernel::kScalar);
  ASSERT_TRUE(md5::ForceLaneKernel(std::nullopt));
  EXPECT_EQ(md5::ActiveLaneKernel(), widest);
}

}  // namespace
}  // namespace peruton
