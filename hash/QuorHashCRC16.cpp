// CRC-16/MCRF4XX engine: updates go to the fastest kernel this CPU has.
#include "hash/QuorHashCRC16.h"

#include "hash/crc_kernels.h"
#include "hash/hex.h"

namespace peruton {

void THashAlgCRC16Engine::Update(TCRC16Value& running, const std::uint8_t* input,
                                 std::size_t length) const {
  if (length > 0) running = crc::Crc16Update(running, input, length);
}

void THashAlgCRC16Engine::Final(const TCRC16Value& running) {
  FHashText = HexUpper(running, 4);
}

}  // namespace peruton
