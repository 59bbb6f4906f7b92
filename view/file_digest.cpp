// Whole-file digests of one file, in the texts the views show.
#include "view/file_digest.h"

#include <utility>

#include "view/digest_line.h"

namespace peruton {

// Runs a digester over an already opened file and turns the outcome into a DigestResult.
// DigestFile sets the switches and passes on to DigestOpened, which begins with the NotDigested
// result and gives the Digested one only when the hashing succeeds.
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

DigestResult Digested(const DigestRequest& asked, const DigestTexts& texts) {
  DigestResult result;
  result.asked = asked;
  result.ok = true;
  if (asked.md5) result.md5 = Lower(texts.md5);
  if (asked.crc16) result.crc16 = Lower(texts.crc16);
  if (asked.crc32) result.crc32 = Lower(texts.crc32);
  if (asked.sha1) result.sha1 = Lower(texts.sha1);
  if (asked.sha256) result.sha256 = Lower(texts.sha256);
  if (asked.sha512) result.sha512 = Lower(texts.sha512);
  result.line = DigestLine(asked, texts);
  return result;
}

DigestResult DigestOpened(FileDigester& digester, OpenedFile opened) {
  const DigestRequest asked = digester.Switches();
  // Made before the run, so a false return leaves ok false and the cancel word as the line; a
  // failure is added only when the digester reports one, which tells an error from a mere stop.
  DigestResult result = NotDigested(asked);
  if (!digester.HashOpenedFile(std::move(opened))) {
    if (const FileError* failure = digester.Failure()) result.failure = *failure;
    return result;
  }
  // The texts of the switches as they stand after the run, as the window shows them.
  const DigestTexts texts{digester.Md5Text(),  digester.Crc16Text(),  digester.Crc32Text(),
                          digester.Sha1Text(), digester.Sha256Text(), digester.Sha512Text()};
  DigestResult digested = Digested(asked, texts);
  // Replaces the line Digested built from the switches read before the run; `asked` and the choice
  // of hex fields still follow those earlier switches.
  digested.line = DigestLine(digester);
  return digested;
}

DigestResult DigestFile(FileDigester& digester, const DigestRequest& request, OpenedFile opened) {
  digester.SetSwitches(request);
  return DigestOpened(digester, std::move(opened));
}

}  // namespace peruton
