// The ways of updating a CRC register, one function per instruction set, and the choice among
// them. Every kernel takes and returns the raw register (no initial value, no final XOR), so any
// kernel can continue what another one started.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peruton::crc {

// Byte at a time from the single table: the reference every other kernel is tested against.
std::uint16_t Crc16Bytewise(std::uint16_t reg, const std::uint8_t* data, std::size_t n);
std::uint32_t Crc32Bytewise(std::uint32_t reg, const std::uint8_t* data, std::size_t n);

// Eight bytes at a time from eight tables; portable.
std::uint16_t Crc16Slice8(std::uint16_t reg, const std::uint8_t* data, std::size_t n);
std::uint32_t Crc32Slice8(std::uint32_t reg, const std::uint8_t* data, std::size_t n);

// Carry-less-multiply folding, 64 bytes per step in four 128-bit lanes (SSE4.1 + PCLMULQDQ).
// Only call them when KernelSupported(Kernel::kPclmul).
std::uint16_t Crc16Pclmul(std::uint16_t reg, const std::uint8_t* data, std::size_t n);
std::uint32_t Crc32Pclmul(std::uint32_t reg, const std::uint8_t* data, std::size_t n);

// The same folding 256 bytes per step in four 512-bit registers (AVX-512 + VPCLMULQDQ).
// Only call them when KernelSupported(Kernel::kVpclmul).
std::uint16_t Crc16Vpclmul(std::uint16_t reg, const std::uint8_t* data, std::size_t n);
std::uint32_t Crc32Vpclmul(std::uint32_t reg, const std::uint8_t* data, std::size_t n);

// The kernels, slowest first.
enum class Kernel { kBytewise, kSlice8, kPclmul, kVpclmul };
inline constexpr Kernel kAllKernels[] = {Kernel::kBytewise, Kernel::kSlice8, Kernel::kPclmul,
                                         Kernel::kVpclmul};
const char* KernelName(Kernel kernel);

// True when this build has the kernel and this CPU and OS can run it (checked once, cached).
bool KernelSupported(Kernel kernel);

// The kernel the engines use: the one a test forced (kernel_testing.h) if any, else the best
// supported one.
Kernel ActiveKernel();

// Updates the register with the active kernel.
std::uint16_t Crc16Update(std::uint16_t reg, const std::uint8_t* data, std::size_t n);
std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data, std::size_t n);

// Updates the register with the given kernel, which must be supported.
std::uint16_t Crc16UpdateWith(Kernel kernel, std::uint16_t reg, const std::uint8_t* data,
                              std::size_t n);
std::uint32_t Crc32UpdateWith(Kernel kernel, std::uint32_t reg, const std::uint8_t* data,
                              std::size_t n);

}  // namespace peruton::crc
