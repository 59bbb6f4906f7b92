// The digest result of one file and its hash line.
#include "hash/digest_result.h"

#include <utility>

namespace peruton {

// Builds the result of one file for both outcomes: a finished run gets its texts and hash line
// from the same switches and raw texts, each lower-cased through Lower, while an undigested one
// gets a fixed text.
std::string Lower(std::string text) {
  for (char& c : text) {
    // Only ASCII A-Z changes, whatever the locale: "6F91" becomes "6f91".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string DigestLine(const DigestSwitches& on, const DigestTexts& texts) {
  std::string line;
  // Every entry brings its own two leading spaces, so the line starts with them too, and is empty
  // when no switch is on.
  if (on.md5) line += "  MD5 = " + Lower(texts.md5);
  if (on.crc16) line += "  CRC16 = " + Lower(texts.crc16);
  if (on.crc32) line += "  CRC32 = " + Lower(texts.crc32);
  if (on.sha1) line += "  SHA1 = " + Lower(texts.sha1);
  if (on.sha256) line += "  SHA256 = " + Lower(texts.sha256);
  if (on.sha512) line += "  SHA512 = " + Lower(texts.sha512);
  return line;
}

DigestResult NotDigested(const DigestRequest& request, std::optional<FileError> failure) {
  DigestResult result;
  result.asked = request;
  // ok keeps its default false, and the digest texts stay empty.
  result.line = kCancelledText;
  result.failure = std::move(failure);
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

}  // namespace peruton
