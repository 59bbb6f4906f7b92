// The hash line shared by the dump tab, the analysis list and the command line.
#include "view/digest_line.h"

namespace peruton {

// Appends one labelled, lower-cased part for each switch that is on, so with every switch off the
// line is empty; the overload for a digester gathers its switches and texts and hands them to this
// one.
std::string DigestLine(const DigestSwitches& on, const DigestTexts& texts) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::string line;
  if (on.md5) line += "  MD5 = " + lower(texts.md5);
  if (on.crc16) line += "  CRC16 = " + lower(texts.crc16);
  if (on.crc32) line += "  CRC32 = " + lower(texts.crc32);
  if (on.sha1) line += "  SHA1 = " + lower(texts.sha1);
  if (on.sha256) line += "  SHA256 = " + lower(texts.sha256);
  if (on.sha512) line += "  SHA512 = " + lower(texts.sha512);
  return line;
}

std::string DigestLine(const FileDigester& digester) {
  // The texts go in by position, so these calls must keep the order MD5, CRC-16, CRC-32, SHA-1,
  // SHA-256, SHA-512.
  return DigestLine(digester.Switches(),
                    DigestTexts{digester.Md5Text(), digester.Crc16Text(), digester.Crc32Text(),
                                digester.Sha1Text(), digester.Sha256Text(), digester.Sha512Text()});
}

}  // namespace peruton
