// The ways of compressing MD5 blocks for several independent computations at once, one function
// per instruction set, and the choice among them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peruton::md5 {

// The most computations any kernel runs side by side.
inline constexpr std::size_t kMaxLanes = 16;

// The chaining words A, B, C, D of up to kMaxLanes computations, word by word, so that one vector
// load gives word w of every lane.
struct LaneStates {
  alignas(64) std::uint32_t word[4][kMaxLanes];
};

// Compresses `blocks` consecutive 64-byte blocks starting at data[lane] into each lane's words,
// for lanes 0 .. lanes - 1; lanes past those are left alone.
void CompressScalar(LaneStates& states, const std::uint8_t* const* data, std::size_t blocks,
                    std::size_t lanes);
// The same for exactly 8 lanes in the 32-bit elements of 256-bit registers (AVX2). Only call it
// when LaneKernelSupported(LaneKernel::kAvx2).
void CompressAvx2(LaneStates& states, const std::uint8_t* const* data, std::size_t blocks);
// The same for exactly 16 lanes in 512-bit registers (AVX-512F). Only call it when
// LaneKernelSupported(LaneKernel::kAvx512).
void CompressAvx512(LaneStates& states, const std::uint8_t* const* data, std::size_t blocks);

// The kernels, narrowest first.
enum class LaneKernel { kScalar, kAvx2, kAvx512 };
inline constexpr LaneKernel kAllLaneKernels[] = {LaneKernel::kScalar, LaneKernel::kAvx2,
                                                 LaneKernel::kAvx512};
const char* LaneKernelName(LaneKernel kernel);
// Computations the kernel runs side by side: 1, 8 or 16.
std::size_t LaneWidth(LaneKernel kernel);

// True when this build has the kernel and this CPU and OS can run it (checked once, cached).
bool LaneKernelSupported(LaneKernel kernel);
// The kernel a test forced (kernel_testing.h) if any, else the widest supported one.
LaneKernel ActiveLaneKernel();

// Compresses with the given kernel, which must be supported, over its LaneWidth lanes.
void CompressWith(LaneKernel kernel, LaneStates& states, const std::uint8_t* const* data,
                  std::size_t blocks);

}  // namespace peruton::md5
