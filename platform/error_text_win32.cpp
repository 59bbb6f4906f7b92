// Win32 binding of the error reasons: FormatMessageW in the user's language, names from a table.
#include <windows.h>

#include "platform/error_text.h"
#include "platform/utf16.h"

namespace peruton {

std::string ErrorReason(int error_number) {
  if (error_number == 0) return {};
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text ? text : L"", n);
  ::LocalFree(text);
  // The system's messages end in CR LF.
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  return Utf8FromWide(reason);
}

std::string ErrorName(int error_number) {
  // Windows has no call that names its error codes; these are the ones file access meets.
  struct Name {
    DWORD number;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
      {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
      {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
      {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
      {ERROR_NOT_READY, "ERROR_NOT_READY"},
      {ERROR_CRC, "ERROR_CRC"},
      {ERROR_READ_FAULT, "ERROR_READ_FAULT"},
      {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
      {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION"},
      {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
      {ERROR_BAD_NETPATH, "ERROR_BAD_NETPATH"},
      {ERROR_INVALID_NAME, "ERROR_INVALID_NAME"},
      {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE"},
      {ERROR_DIRECTORY, "ERROR_DIRECTORY"},
      {336, "ERROR_DIRECTORY_NOT_SUPPORTED"},  // FolderErrorNumber()
      {ERROR_IO_DEVICE, "ERROR_IO_DEVICE"},
  };
  for (const Name& n : kNames) {
    if (n.number == static_cast<DWORD>(error_number)) return n.name;
  }
  return {};
}

}  // namespace peruton
