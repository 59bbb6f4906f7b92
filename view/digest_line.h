// The hash line the views show for a digest.
#pragma once

#include <string>

#include "hash/file_digester.h"
#include "view/texts.h"

namespace peruton {

// The hash line the views show after HashFile returned true: for each switch that is on, in the
// order MD5, CRC-16, CRC-32, SHA-1, SHA-256, SHA-512, "  MD5 = ", "  CRC16 = ", "  CRC32 = ",
// "  SHA1 = ", "  SHA256 = " or "  SHA512 = " followed by that text in lower case.
std::string DigestLine(const FileDigester& digester);
// The same line from the texts themselves (upper- or lower-case), for digests not made by a
// FileDigester.
std::string DigestLine(const DigestSwitches& on, const DigestTexts& texts);

}  // namespace peruton
