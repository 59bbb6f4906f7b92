// The hash line shared by the dump tab, the analysis list and the command line.
#include "view/digest_line.h"

namespace peruton {

std::string DigestLine(std::string_view md5, std::string_view crc16, std::string_view crc32) {
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  };
  std::string line;
  if (!md5.empty()) line += "  MD5 = " + lower(md5);
  if (!crc16.empty()) line += "  CRC16 = " + lower(crc16);
  if (!crc32.empty()) line += "  CRC32 = " + lower(crc32);
  return line;
}

std::string DigestLine(const TQuorHashDig& digester) {
  return DigestLine(digester.UseMD5() ? digester.MD5Text() : std::string_view(),
                    digester.UseCRC16() ? digester.CRC16Text() : std::string_view(),
                    digester.UseCRC32() ? digester.CRC32Text() : std::string_view());
}

}  // namespace peruton
