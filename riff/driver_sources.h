// Sources of the installed-driver list: the Windows branch logic over a small system interface,
// and a plain text file for scripts and tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "riff/codec_catalogue.h"

namespace peruton {

// What the Windows version query reports.
struct WindowsVersion {
  std::uint32_t platform_id = 0;  // 0 Win32s, 1 Windows 95/98/Me, 2 Windows NT
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// One entry of an INI file section.
struct IniEntry {
  std::string name;
  std::string value;
};

// An open registry key.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The names of the key's values, in the registry's order.
  virtual std::vector<std::string> ValueNames() const = 0;
  // The named value as text: empty for a missing or empty value; the error for a value that is
  // not of a text type.
  virtual Result<std::string> ReadText(const std::string& name) const = 0;
  // Closes the key; later calls do nothing.
  virtual void Close() noexcept = 0;
};

// The few Windows facilities the driver list is read from.
class WindowsFacilities {
 public:
  virtual ~WindowsFacilities() = default;
  // The version query; false when it fails.
  virtual bool QueryVersion(WindowsVersion& version) const = 0;
  // All entries of `section` of the INI file `file` (a bare name is looked up in the Windows
  // folder), in file order; none for a missing file or section.
  virtual std::vector<IniEntry> ReadIniSection(const std::string& file,
                                               const std::string& section) const = 0;
  // Opens `path` under HKEY_LOCAL_MACHINE for reading, never creating it; null when it does not
  // open.
  virtual std::unique_ptr<RegistryKey> OpenLocalMachineKey(const std::string& path) const = 0;
};

// The text of a registry value that is not of a text type.
std::string RegistryTypeErrorText(const std::string& name);

// The registry key of the 32-bit multimedia drivers on the NT platform.
inline constexpr const char* kDrivers32Key =
    "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";

// The driver list of a Windows system:
// - Win32s and Windows 95/98/Me: the entries of section "drivers32" of SYSTEM.INI, each setting
//   the line of its name (name matched without regard to ASCII letter case) to "name=value": an
//   existing line is replaced in place, a new name is appended, an empty value removes the line;
//   the list starts empty.
// - NT 5.1: nothing is read.
// - Every other NT version: the value names of kDrivers32Key, each line "name = value". A value
//   that is not text makes the list its error; the key is closed on every path.
// - A failed version query, another platform or a key that does not open: no lines.
class WindowsDriverSource final : public DriverListSource {
 public:
  explicit WindowsDriverSource(const WindowsFacilities& system) : system_(system) {}
  Result<std::vector<std::string>> DriverLines() const override;

 private:
  const WindowsFacilities& system_;
};

// The lines of a text file, one driver line per line, read with the catalogue's line rules and
// bound (kMaxCatalogueBytes), less the lines too short to hold a driver key
// (kShortestDriverLine), which could never match. A file that is not there gives no lines; one
// that cannot be read, or is too large, gives the error naming the file.
class FileDriverSource final : public DriverListSource {
 public:
  explicit FileDriverSource(std::string path, const FileSystem& files = HostFileSystem())
      : path_(std::move(path)), files_(files) {}
  Result<std::vector<std::string>> DriverLines() const override;

 private:
  std::string path_;
  const FileSystem& files_;
};

#ifdef _WIN32
// The real facilities: GetVersionExA, the profile functions and the registry API.
const WindowsFacilities& Win32Facilities();
#endif

}  // namespace peruton
