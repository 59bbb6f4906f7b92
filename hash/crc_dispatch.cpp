// What the CPU can do for the CRC kernels, and the choice among them (KernelDispatch): best
// supported first, portable last, with a hook for tests to force any kernel this machine supports.
#include <array>
#include <iterator>

#include "hash/crc_kernels.h"
#include "hash/kernel_dispatch.h"
#include "hash/kernel_testing.h"

namespace peruton::crc {
namespace {

struct KernelPair {
  std::uint16_t (*crc16)(std::uint16_t, const std::uint8_t*, std::size_t);
  std::uint32_t (*crc32)(std::uint32_t, const std::uint8_t*, std::size_t);
};

// Indexed by Kernel. A build without the x86 kernels never reports them supported, so their
// slots are never called.
constexpr KernelPair kPairs[] = {
    {Crc16Bytewise, Crc32Bytewise},
    {Crc16Slice8, Crc32Slice8},
#if PERUTON_HAVE_X86_CRC
    {Crc16Pclmul, Crc32Pclmul},
    {Crc16Vpclmul, Crc32Vpclmul},
#else
    {Crc16Slice8, Crc32Slice8},
    {Crc16Slice8, Crc32Slice8},
#endif
};

const KernelPair& Pair(Kernel kernel) {
  return kPairs[static_cast<int>(kernel)];
}

bool Detect(Kernel kernel) {
  switch (kernel) {
    case Kernel::kBytewise:
    case Kernel::kSlice8:
      return true;
#if PERUTON_HAVE_X86_CRC
    case Kernel::kPclmul:
      return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("pclmul");
    case Kernel::kVpclmul:
      // The compiler's check of avx512f also asks the OS (XGETBV) whether it saves the state.
      return Detect(Kernel::kPclmul) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("vpclmulqdq");
#endif
    default:
      return false;
  }
}

KernelDispatch<Kernel, std::size(kAllKernels)>& Dispatch() {
  static KernelDispatch<Kernel, std::size(kAllKernels)> dispatch(std::to_array(kAllKernels),
                                                                 Detect);
  return dispatch;
}

}  // namespace

const char* KernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::kBytewise:
      return "bytewise";
    case Kernel::kSlice8:
      return "slice8";
    case Kernel::kPclmul:
      return "pclmul";
    case Kernel::kVpclmul:
      return "vpclmul";
  }
  return "?";
}

bool KernelSupported(Kernel kernel) {
  return Dispatch().Supported(kernel);
}

Kernel ActiveKernel() {
  return Dispatch().Active();
}

bool ForceKernel(std::optional<Kernel> kernel) {
  return Dispatch().Force(kernel);
}

std::uint16_t Crc16Update(std::uint16_t reg, const std::uint8_t* data, std::size_t n) {
  return Pair(ActiveKernel()).crc16(reg, data, n);
}
std::uint32_t Crc32Update(std::uint32_t reg, const std::uint8_t* data, std::size_t n) {
  return Pair(ActiveKernel()).crc32(reg, data, n);
}

std::uint16_t Crc16UpdateWith(Kernel kernel, std::uint16_t reg, const std::uint8_t* data,
                              std::size_t n) {
  return Pair(kernel).crc16(reg, data, n);
}
std::uint32_t Crc32UpdateWith(Kernel kernel, std::uint32_t reg, const std::uint8_t* data,
                              std::size_t n) {
  return Pair(kernel).crc32(reg, data, n);
}

}  // namespace peruton::crc
