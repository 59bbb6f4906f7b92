// The hash line the views show for a digest.
#pragma once

#include <string>

#include "hash/file_digester.h"
#include "view/texts.h"

namespace peruton {

// The hash line the views show after HashFile returned true: for each switch that is on, in the
// order MD5, CRC-16, CRC-32, "  MD5 = ", "  CRC16 = " or "  CRC32 = " followed by that text in
// lower case.
std::string DigestLine(const FileDigester& digester);
// The same line from the texts themselves (upper- or lower-case), for digests not made by a
// FileDigester.
std::string DigestLine(bool md5_on, const std::string& md5, bool crc16_on, const std::string& crc16,
                       bool crc32_on, const std::string& crc32);

}  // namespace peruton
