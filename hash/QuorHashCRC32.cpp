// CRC-32/ISO-HDLC engine: updates go to the fastest kernel this CPU has.
#include "hash/QuorHashCRC32.h"

#include "hash/crc_kernels.h"
#include "hash/hex.h"

namespace peruton {

void THashAlgCRC32Engine::Update(TCRC32Value& running, const std::uint8_t* input,
                                 std::size_t length) const {
  if (length > 0) running = crc::Crc32Update(running, input, length);
}

void THashAlgCRC32Engine::Final(TCRC32Value& running) {
  running = ~running;
  FHashText = HexUpper(running, 8);
}

}  // namespace peruton
