// The database's answer mended where its rules misread the first bytes of a file.
#include <cctype>
#include <cstdint>
#include <string_view>

#include "content/content_type.h"

namespace peruton {

namespace {

constexpr std::string_view kJavaClass = "application/x-java";
constexpr std::string_view kPythonBytecode = "application/x-python-bytecode";

std::uint32_t BigEndian32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Text as a file of text is: no control bytes but tab, line feed, form feed and carriage
// return, and no DEL. Bytes above 0x7F are allowed (UTF-8, Latin-1, Shift_JIS text).
bool IsText(std::string_view head) {
  if (head.empty()) return false;
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') ||
        byte == 0x7F) {
      return false;
    }
  }
  return true;
}

// A word that begins with a letter and goes on in letters, digits, '_', '-' or '.', then a blank,
// a line end, '=' or ':', or the end: how a line of text often begins ("PACKAGES_FOUND",
// "PREFIX ="), and how the few signatures that are plain words look.
bool BeginsWithWord(std::string_view head) {
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  const auto word = [&](char c) {
    return letter(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
           c == '.';
  };
  if (head.empty() || !letter(head[0])) return false;
  std::size_t end = 1;
  while (end < head.size() && word(head[end])) ++end;
  return end == head.size() || std::isspace(static_cast<unsigned char>(head[end])) ||
         head[end] == '=' || head[end] == ':';
}

// CPython's bytecode files begin with a two-byte magic number, little-endian, then CR LF. Each
// release has its own number: 20121 for Python 1.5, 50428-62211 for 1.6 to 2.7, 3000-3999 for
// 3.0 on (3.13 is 3571). Python 3.7 and later follow it with a 32-bit flags word of which only
// bits 0 and 1 are used. None of these numbers is two characters of text.
bool IsPythonBytecode(std::string_view head) {
  if (head.size() < 8 || head[2] != '\r' || head[3] != '\n') return false;
  const unsigned magic = static_cast<unsigned char>(head[0]) |
                         static_cast<unsigned>(static_cast<unsigned char>(head[1])) << 8;
  if (magic == 20121 || (magic >= 50428 && magic <= 62211)) return true;
  if (magic < 3000 || magic > 3999) return false;
  const bool with_flags = magic >= 3390;  // 3.7
  return !with_flags || (head[5] == 0 && head[6] == 0 && head[7] == 0 &&
                         (static_cast<unsigned char>(head[4]) & ~3u) == 0);
}

}  // namespace

void MendBySignature(const ContentDatabase& database, std::string_view head, ContentType& content) {
  const bool text = IsText(head);
  content.word_start = text && BeginsWithWord(head);
  // CA FE BA BE begins a Java class and a Mach-O universal binary. A class's next word is its
  // version, 45 (Java 1.0) or more; a universal binary's is its count of architectures, a few.
  if (content.mime == kJavaClass && head.size() >= 8 && BigEndian32(head, 4) < 45) {
    content = ContentType{};
    return;
  }
  // A signature of the database's that is not text decides; a guess from text, or no answer,
  // gives way to the bytecode's magic number.
  const bool decided = content.from_signature && !content.weak;
  if (!decided && !text && IsPythonBytecode(head)) {
    std::string description = database.Description(std::string(kPythonBytecode));
    if (description.empty()) return;
    content.mime = kPythonBytecode;
    content.description = std::move(description);
    content.weak = false;
    content.from_signature = true;
  }
}

}  // namespace peruton
