// The hash line shared by the dump tab, the analysis list and the command line.
#include "view/digest_line.h"

namespace peruton {

std::string DigestLine(const TQuorHashDig& digester) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::string line;
  if (digester.UseMD5()) line += "  MD5 = " + lower(digester.MD5Text());
  if (digester.UseCRC16()) line += "  CRC16 = " + lower(digester.CRC16Text());
  if (digester.UseCRC32()) line += "  CRC32 = " + lower(digester.CRC32Text());
  return line;
}

}  // namespace peruton
