// CRC-32 by carry-less-multiply folding in 128-bit lanes (SSE4.1 + PCLMULQDQ).
#include "hash/crc_fold_sse.h"
#include "hash/crc_kernels.h"
#include "hash/crc_tables.h"

namespace peruton::crc {

std::uint32_t Crc32Pclmul(std::uint32_t reg, const std::uint8_t* data, std::size_t n) {
  return FoldPclmul<Crc32>(reg, data, n, Crc32Slice8);
}

}  // namespace peruton::crc
