// The hash line shared by the dump tab, the analysis list and the command line.
#include "view/digest_line.h"

namespace peruton {

std::string DigestLine(bool md5_on, const std::string& md5, bool crc16_on, const std::string& crc16,
                       bool crc32_on, const std::string& crc32) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::string line;
  if (md5_on) line += "  MD5 = " + lower(md5);
  if (crc16_on) line += "  CRC16 = " + lower(crc16);
  if (crc32_on) line += "  CRC32 = " + lower(crc32);
  return line;
}

std::string DigestLine(const FileDigester& digester) {
  return DigestLine(digester.UseMd5(), digester.Md5Text(), digester.UseCrc16(),
                    digester.Crc16Text(), digester.UseCrc32(), digester.Crc32Text());
}

}  // namespace peruton
