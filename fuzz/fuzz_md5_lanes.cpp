// Every MD5 lane kernel this machine can run against the scalar engine, on streams whose number,
// lengths and piece lengths come from the input, each lane taking the next stream as its own ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hash/hex.h"
#include "hash/md5.h"
#include "hash/md5_lanes.h"
#include "tests/hash/lane_streams.h"

namespace {

// Reads the input front to back; past its end every value is 0.
struct Cursor {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t Next16() {
    std::uint32_t v = 0;
    for (int i = 0; i < 2; ++i, ++at) v = v << 8 | (at < size ? data[at] : 0u);
    return v;
  }
};

std::string ScalarMd5(const std::vector<std::uint8_t>& bytes) {
  peruton::Md5 engine;
  peruton::Md5Context context;
  engine.Init(context);
  engine.Update(context, bytes.data(), bytes.size());
  std::uint8_t digest[16];
  engine.Final(digest, context);
  return peruton::HexUpper(digest, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Cursor in{data, size};
  const std::size_t count = 1 + in.Next16() % 40;
  std::vector<std::vector<std::uint8_t>> streams(count);
  std::vector<std::size_t> pieces(count);
  for (std::size_t s = 0; s < count; ++s) {
    // Mostly short streams around the padding edges, some of several blocks.
    const std::uint32_t v = in.Next16();
    const std::size_t length = v & 0x8000 ? (v & 0x7FFF) * 4 : v % 200;
    pieces[s] = 1 + in.Next16() % 9000;
    streams[s].resize(length);
    for (std::size_t i = 0; i < length; ++i) {
      streams[s][i] = size > 0 ? static_cast<std::uint8_t>(data[(i * 7 + s) % size] + s) : 0;
    }
  }
  std::vector<std::string> want;
  for (const auto& s : streams) want.push_back(ScalarMd5(s));
  for (peruton::md5::LaneKernel kernel : peruton::md5::kAllLaneKernels) {
    if (!peruton::md5::LaneKernelSupported(kernel)) continue;
    peruton::md5::Md5Lanes lanes(kernel);
    const std::vector<std::string> got = peruton::testing::DigestOnLanes(
        lanes, streams, [&](std::size_t stream, std::size_t) { return pieces[stream]; });
    if (got != want) std::abort();
  }
  return 0;
}
