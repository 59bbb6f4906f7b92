// CRC-16 by carry-less-multiply folding in 128-bit lanes (SSE4.1 + PCLMULQDQ).
#include "hash/crc_fold_sse.h"
#include "hash/crc_kernels.h"
#include "hash/crc_tables.h"

namespace peruton::crc {

std::uint16_t Crc16Pclmul(std::uint16_t reg, const std::uint8_t* data, std::size_t n) {
  return FoldPclmul<Crc16>(reg, data, n, Crc16Slice8);
}

}  // namespace peruton::crc
