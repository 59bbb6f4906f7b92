// CRC-16 by carry-less-multiply folding in 512-bit registers (AVX-512 + VPCLMULQDQ).
#include "hash/crc_fold_avx512.h"
#include "hash/crc_kernels.h"
#include "hash/crc_tables.h"

namespace peruton::crc {

std::uint16_t Crc16Vpclmul(std::uint16_t reg, const std::uint8_t* data, std::size_t n) {
  return FoldVpclmul<Crc16>(reg, data, n, Crc16Pclmul, Crc16Slice8);
}

}  // namespace peruton::crc
