// Win32 binding of the Windows facilities behind the driver list; built only for Windows.
// Names and values are read with the wide functions and kept as UTF-8, whatever the system's
// ANSI code page.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/utf16.h"
#include "riff/driver_sources.h"

namespace peruton {
namespace {

class Win32Key final : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { Close(); }
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  std::vector<std::string> ValueNames() const override {
    std::vector<std::string> names;
    DWORD longest = 0;
    if (::RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return names;
    }
    std::wstring buffer(longest + 1, L'\0');
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(buffer.size());
      // Any status but success, ERROR_NO_MORE_ITEMS included, ends the enumeration.
      if (::RegEnumValueW(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS) {
        break;
      }
      names.push_back(Utf8FromWide(std::wstring_view(buffer.data(), length)));
    }
    return names;
  }

  Result<std::string> ReadText(const std::string& name) const override {
    std::wstring wide_name = WideFromUtf8(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::string();
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return FileError(RegistryTypeErrorText(name));
    }
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    status = ::RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(value.data()), &size);
    if (status != ERROR_SUCCESS) return FileError(RegistryTypeErrorText(name));
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return Utf8FromWide(value);
  }

  void Close() noexcept override {
    if (key_) ::RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_;
};

class Win32 final : public WindowsFacilities {
 public:
  bool QueryVersion(WindowsVersion& version) const override {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;  // 148 bytes
    if (!::GetVersionExA(&info)) return false;
    version.platform_id = info.dwPlatformId;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    return true;
  }

  std::vector<IniEntry> ReadIniSection(const std::string& file,
                                       const std::string& section) const override {
    // The section comes as "name=value" texts, each ended by a NUL, the last by two. A return
    // of size - 2 means the buffer was too small.
    std::wstring wide_section = WideFromUtf8(section), wide_file = WideFromUtf8(file);
    std::wstring buffer(4096, L'\0');
    DWORD length;
    for (;;) {
      length = ::GetPrivateProfileSectionW(wide_section.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), wide_file.c_str());
      if (length + 2 < buffer.size()) break;
      buffer.resize(buffer.size() * 2);
    }
    std::vector<IniEntry> entries;
    std::string utf8 = Utf8FromWide(std::wstring_view(buffer.data(), length));
    std::string_view text(utf8);
    while (!text.empty()) {
      std::string_view line = text.substr(0, text.find('\0'));
      text.remove_prefix(std::min(text.size(), line.size() + 1));
      std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) continue;
      entries.push_back(
          {std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
    }
    return entries;
  }

  std::unique_ptr<RegistryKey> OpenLocalMachineKey(const std::string& path) const override {
    // The path is absolute under the root key; the registry API wants it without the leading
    // backslash.
    std::size_t start = path.find_first_not_of('\\');
    std::string relative = start == std::string::npos ? std::string() : path.substr(start);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, WideFromUtf8(relative).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return nullptr;
    }
    return std::make_unique<Win32Key>(key);
  }
};

}  // namespace

const WindowsFacilities& Win32Facilities() {
  static const Win32 facilities;
  return facilities;
}

}  // namespace peruton
