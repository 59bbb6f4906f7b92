// Escapes control characters for the command line's terminal-readable output.
#include "cli/terminal_text.h"

#include "cli/json.h"
#include "platform/text.h"

namespace peruton {
namespace {

// True for the UTF-8 sequence of a bidirectional formatting character: ALM (U+061C), LRM and
// RLM (U+200E, U+200F), the embeddings and overrides (U+202A to U+202E) and the isolates
// (U+2066 to U+2069). In a name they turn what follows around on the screen, so that
// "gpj.exe" preceded by RLO shows as "exe.jpg".
bool IsBidiControl(std::string_view sequence) {
  if (sequence == "\xD8\x9C") return true;
  if (sequence.size() != 3 || sequence[0] != '\xE2') return false;
  const auto b1 = static_cast<unsigned char>(sequence[1]);
  const auto b2 = static_cast<unsigned char>(sequence[2]);
  return (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) ||
         (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

void AppendOctal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string TerminalText(std::string_view text) {
  // Backslash is a folder separator on Windows, where no name can hold one.
  constexpr bool kEscapeBackslash = kPathSeparators.find('\\') == std::string_view::npos;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text.substr(i));
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
      const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      if (length == 0 || c1 || IsBidiControl(text.substr(i, length))) {
        const std::size_t bytes = length == 0 ? 1 : length;
        for (std::size_t k = 0; k < bytes; ++k) {
          AppendOctal(out, static_cast<unsigned char>(text[i + k]));
        }
        i += bytes;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    ++i;
    static constexpr std::string_view kLetters = "abtnvfr";  // for the codes 7 to 13
    if (c >= 7 && c <= 13) {
      out += '\\';
      out += kLetters[c - 7];
    } else if (c < 0x20 || c == 0x7F) {
      AppendOctal(out, c);
    } else if (c == '\\' && kEscapeBackslash) {
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace peruton
