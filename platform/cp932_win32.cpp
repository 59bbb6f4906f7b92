// CP932 characters decoded by the system's code page 932 table (MultiByteToWideChar).
#include <windows.h>

#include "platform/cp932_char.h"

namespace peruton {

bool DecodeCp932Character(const char* in, std::size_t length, char32_t& code_point) {
  wchar_t wide[2];
  // MB_ERR_INVALID_CHARS makes an unassigned pair or a lone lead byte fail instead of turning
  // into the default character.
  int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, static_cast<int>(length), wide, 2);
  if (n != 1) return false;
  // Windows maps the single bytes A0, FD, FE and FF to U+F8F0..U+F8F3 of the private use area,
  // where other CP932 tables have nothing; they count as undecodable here too.
  if (wide[0] >= 0xF8F0 && wide[0] <= 0xF8F3) return false;
  code_point = wide[0];
  return true;
}

}  // namespace peruton
