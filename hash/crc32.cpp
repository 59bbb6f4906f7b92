// CRC-32/ISO-HDLC engine: updates go to the fastest kernel this CPU has.
#include "hash/crc32.h"

#include "hash/crc_kernels.h"
#include "hash/hex.h"

namespace peruton {

void Crc32::Update(Crc32Value& running, const std::uint8_t* input, std::size_t length) const {
  if (length > 0) running = crc::Crc32Update(running, input, length);
}

std::string Crc32::Final(Crc32Value running) const {
  return HexUpper(static_cast<Crc32Value>(~running), 8);
}

}  // namespace peruton
