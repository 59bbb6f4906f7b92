// The folder of the running program, from GetModuleFileNameW.
#include <windows.h>

#include "platform/exedir.h"
#include "platform/utf16.h"

namespace peruton {

std::string ExeDir() {
  // Long paths can exceed MAX_PATH; the buffer grows until the whole name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return ".\\";
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return DirectoryWithSlash(Utf8FromWide(buffer));
}

}  // namespace peruton
