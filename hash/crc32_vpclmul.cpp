// CRC-32 by carry-less-multiply folding in 512-bit registers (AVX-512 + VPCLMULQDQ).
#include "hash/crc_fold_avx512.h"
#include "hash/crc_kernels.h"
#include "hash/crc_tables.h"

namespace peruton::crc {

std::uint32_t Crc32Vpclmul(std::uint32_t reg, const std::uint8_t* data, std::size_t n) {
  return FoldVpclmul<Crc32>(reg, data, n, Crc32Pclmul, Crc32Slice8);
}

}  // namespace peruton::crc
