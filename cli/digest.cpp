// Whole-file digests for the command line, in the texts the window shows.
#include "cli/digest.h"

#include <utility>

#include "view/digest_line.h"

namespace peruton {

// Digests one opened file with the caller's digester and gives the asked-for texts in lower case,
// changing the ASCII letters A to Z alone. A result starts out as not digested and gets its texts
// only after the whole file was hashed.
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

// Takes over `opened`. The switches are set from the request before hashing, so a digester used
// for several files follows each request in turn.
DigestResult DigestFile(FileDigester& digester, const DigestRequest& request, OpenedFile opened) {
  digester.SetUseMd5(request.md5);
  digester.SetUseCrc16(request.crc16);
  digester.SetUseCrc32(request.crc32);
  DigestResult result = NotDigested(request);
  if (!digester.HashOpenedFile(std::move(opened))) {
    // Without a recorded failure the result keeps just the cancelled text.
    if (const FileError* failure = digester.Failure()) result.failure = *failure;
    return result;
  }
  result.ok = true;
  if (request.md5) result.md5 = Lower(digester.Md5Text());
  if (request.crc16) result.crc16 = Lower(digester.Crc16Text());
  if (request.crc32) result.crc32 = Lower(digester.Crc32Text());
  result.line = DigestLine(digester);
  return result;
}

}  // namespace peruton
