// CRC-16/MCRF4XX engine: updates go to the fastest kernel this CPU has.
#include "hash/crc16.h"

#include "hash/crc_kernels.h"
#include "hash/hex.h"

namespace peruton {

void Crc16::Update(Crc16Value& running, const std::uint8_t* input, std::size_t length) const {
  if (length > 0) running = crc::Crc16Update(running, input, length);
}

std::string Crc16::Final(Crc16Value running) const {
  return HexUpper(running, 4);
}

}  // namespace peruton
