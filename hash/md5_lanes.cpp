// Lane bookkeeping for side-by-side MD5: whole blocks go to the vector kernel in place, partial
// blocks and the padding to the scalar engine; and the one place that picks the lane kernel.
#include "hash/md5_lanes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "hash/kernel_dispatch.h"
#include "hash/kernel_testing.h"
#include "hash/md5.h"

namespace peruton::md5 {
namespace {

// KernelDispatch calls this once per kernel while it is being constructed. In a build without
// PERUTON_HAVE_X86_MD5_LANES the vector cases drop out and those kernels reach the default, so
// they count as unsupported whatever the CPU offers.
bool Detect(LaneKernel kernel) {
  switch (kernel) {
    case LaneKernel::kScalar:
      return true;
#if PERUTON_HAVE_X86_MD5_LANES
    case LaneKernel::kAvx2:
      // The compiler's checks also ask the OS (XGETBV) whether it saves the vector state.
      return __builtin_cpu_supports("avx2");
    case LaneKernel::kAvx512:
      return __builtin_cpu_supports("avx512f");
#endif
    default:
      return false;
  }
}

// The function-local static is built on first use, and C++ makes that initialization thread-safe.
// kAllLaneKernels runs from narrowest to widest, so the last supported entry wins: with AVX2 but
// no AVX-512F, the best is kAvx2.
KernelDispatch<LaneKernel, std::size(kAllLaneKernels)>& Dispatch() {
  static KernelDispatch<LaneKernel, std::size(kAllLaneKernels)> dispatch(
      std::to_array(kAllLaneKernels), Detect);
  return dispatch;
}

}  // namespace

// Gathers one lane's four words from the word-by-word layout, runs the ordinary engine on them and
// scatters them back.
void CompressScalar(LaneStates& states, const std::uint8_t* const* data, std::size_t blocks,
                    std::size_t lanes) {
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    std::uint32_t s[4] = {states.word[0][lane], states.word[1][lane], states.word[2][lane],
                          states.word[3][lane]};
    Md5::TransformBlocks(s, data[lane], blocks);
    for (int w = 0; w < 4; ++w) states.word[w][lane] = s[w];
  }
}

const char* LaneKernelName(LaneKernel kernel) {
  switch (kernel) {
    case LaneKernel::kScalar:
      return "scalar";
    case LaneKernel::kAvx2:
      return "avx2";
    case LaneKernel::kAvx512:
      return "avx512";
  }
  return "?";
}

// These widths must match the lane counts the vector kernels load and stay within kMaxLanes, which
// sizes the arrays.
std::size_t LaneWidth(LaneKernel kernel) {
  switch (kernel) {
    case LaneKernel::kAvx2:
      return 8;
    case LaneKernel::kAvx512:
      return 16;
    default:
      return 1;
  }
}

bool LaneKernelSupported(LaneKernel kernel) {
  return Dispatch().Supported(kernel);
}

LaneKernel ActiveLaneKernel() {
  return Dispatch().Active();
}

bool ForceLaneKernel(std::optional<LaneKernel> kernel) {
  return Dispatch().Force(kernel);
}

// A vector kernel reads `blocks` * 64 bytes through every one of its data pointers, so each entry
// up to LaneWidth must be readable, even for a lane whose result is unwanted.
void CompressWith(LaneKernel kernel, LaneStates& states, const std::uint8_t* const* data,
                  std::size_t blocks) {
  switch (kernel) {
#if PERUTON_HAVE_X86_MD5_LANES
    case LaneKernel::kAvx2:
      CompressAvx2(states, data, blocks);
      return;
    case LaneKernel::kAvx512:
      CompressAvx512(states, data, blocks);
      return;
#endif
    default:
      CompressScalar(states, data, blocks, LaneWidth(kernel));
  }
}

// The kernel is fixed here, so a later ForceLaneKernel does not affect this object. The chaining
// words are still zero, so each lane needs Init before its first Give.
Md5Lanes::Md5Lanes(LaneKernel kernel) : kernel_(kernel), width_(LaneWidth(kernel)) {}

void Md5Lanes::Init(std::size_t lane) {
  lanes_[lane] = Lane{};
  states_.word[0][lane] = 0x67452301;
  states_.word[1][lane] = 0xefcdab89;
  states_.word[2][lane] = 0x98badcfe;
  states_.word[3][lane] = 0x10325476;
}

// CompressScalar counts lanes from 0, so the lane's words travel through lane 0 of a temporary.
void Md5Lanes::CompressOne(std::size_t lane, const std::uint8_t* block, std::size_t blocks) {
  const std::uint8_t* one[1] = {block};
  LaneStates single;
  for (int w = 0; w < 4; ++w) single.word[w][0] = states_.word[w][lane];
  CompressScalar(single, one, blocks, 1);
  for (int w = 0; w < 4; ++w) states_.word[w][lane] = single.word[w][0];
}

// With 10 bytes in the tail and 200 given, 54 complete the tail block, which is compressed at
// once; of the other 146, two blocks wait for Run and 18 bytes become the new tail.
void Md5Lanes::Give(std::size_t lane, const std::uint8_t* data, std::size_t length) {
  Lane& l = lanes_[lane];
  l.bytes += length;
  if (l.tail_length > 0) {
    const std::size_t take = std::min(64 - l.tail_length, length);
    std::memcpy(l.tail + l.tail_length, data, take);
    l.tail_length += take;
    data += take;
    length -= take;
    if (l.tail_length < 64) return;
    CompressOne(lane, l.tail);
    l.tail_length = 0;
  }
  l.data = data;
  l.blocks = length / 64;
  l.tail_length = length % 64;
  std::memcpy(l.tail, data + l.blocks * 64, l.tail_length);
}

void Md5Lanes::Run() {
  std::size_t busy = 0, last_busy = 0, fewest = 0;
  for (std::size_t i = 0; i < width_; ++i) {
    if (lanes_[i].blocks == 0) continue;
    // The smallest count keeps every busy lane within its own data. Lanes waiting with 5, 3 and 0
    // blocks advance by 3; the next Run finds one busy lane and finishes its last 2.
    fewest = busy == 0 ? lanes_[i].blocks : std::min(fewest, lanes_[i].blocks);
    ++busy;
    last_busy = i;
  }
  if (busy == 0) return;
  if (busy == 1) {
    // One lane alone runs as fast on the scalar engine, and to its end.
    Lane& l = lanes_[last_busy];
    CompressOne(last_busy, l.data, l.blocks);
    l.blocks = 0;
    return;
  }
  // Idle lanes read the blocks of a busy lane and get their own words back afterwards.
  const std::uint8_t* data[kMaxLanes];
  std::uint32_t idle_words[4][kMaxLanes];
  for (std::size_t i = 0; i < width_; ++i) {
    const bool idle = lanes_[i].blocks == 0;
    // The borrowed lane has at least `fewest` blocks, so the idle lane's reads stay in bounds.
    data[i] = idle ? lanes_[last_busy].data : lanes_[i].data;
    for (int w = 0; w < 4; ++w) idle_words[w][i] = states_.word[w][i];
  }
  CompressWith(kernel_, states_, data, fewest);
  for (std::size_t i = 0; i < width_; ++i) {
    Lane& l = lanes_[i];
    // Tested before the subtraction, so zero still means the lane was idle, not that it has just
    // finished.
    if (l.blocks == 0) {
      for (int w = 0; w < 4; ++w) states_.word[w][i] = idle_words[w][i];
    } else {
      l.data += fewest * 64;
      l.blocks -= fewest;
    }
  }
}

void Md5Lanes::Final(std::size_t lane, std::uint8_t* digest) {
  Lane& l = lanes_[lane];
  // The tail, the byte 0x80, zeros, then the bit count (modulo 2^64) in the last 8 bytes.
  std::uint8_t pad[128] = {};
  std::memcpy(pad, l.tail, l.tail_length);
  pad[l.tail_length] = 0x80;
  // The byte 0x80 and the count need 9 bytes: a tail of 55 just fills one block, 56 needs a
  // second.
  const std::size_t length = l.tail_length < 56 ? 64 : 128;
  const std::uint64_t bits = l.bytes << 3;
  for (int i = 0; i < 8; ++i) pad[length - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  CompressOne(lane, pad, length / 64);
  std::uint32_t words[4];
  for (int w = 0; w < 4; ++w) words[w] = states_.word[w][lane];
  Md5::Encode(digest, words, 16);
  // Clears the count and tail and restores the starting words, so nothing carries over into the
  // lane's next computation.
  Init(lane);
}

}  // namespace peruton::md5
