// Whole-file digests of one file, in the texts the views show.
#include "view/file_digest.h"

#include <utility>

#include "view/digest_line.h"

namespace peruton {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

DigestResult NotDigested(const DigestRequest& request) {
  DigestResult result;
  result.asked = request;
  result.line = kCancelledText;
  return result;
}

DigestResult DigestOpened(FileDigester& digester, OpenedFile opened) {
  const DigestRequest asked{digester.UseMd5(), digester.UseCrc16(), digester.UseCrc32()};
  DigestResult result = NotDigested(asked);
  if (!digester.HashOpenedFile(std::move(opened))) {
    if (const FileError* failure = digester.Failure()) result.failure = *failure;
    return result;
  }
  result.ok = true;
  if (asked.md5) result.md5 = Lower(digester.Md5Text());
  if (asked.crc16) result.crc16 = Lower(digester.Crc16Text());
  if (asked.crc32) result.crc32 = Lower(digester.Crc32Text());
  result.line = DigestLine(digester);
  return result;
}

DigestResult DigestFile(FileDigester& digester, const DigestRequest& request, OpenedFile opened) {
  digester.SetUseMd5(request.md5);
  digester.SetUseCrc16(request.crc16);
  digester.SetUseCrc32(request.crc32);
  return DigestOpened(digester, std::move(opened));
}

}  // namespace peruton
