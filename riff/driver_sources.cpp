// The Windows branch logic of the driver list, over a small system interface, and file sources.
#include "riff/driver_sources.h"

#include <algorithm>

#include "platform/text.h"
#include "riff/text_lines.h"

namespace peruton {
namespace {

// Windows INI names are compared without regard to letter case.
bool SameIniName(std::string_view line, std::string_view name) {
  std::size_t equals = line.find('=');
  return equals != std::string_view::npos && UpperAscii(line.substr(0, equals)) == UpperAscii(name);
}

void ApplyIniEntries(const std::vector<IniEntry>& entries, std::vector<std::string>& list) {
  for (const IniEntry& entry : entries) {
    auto line = std::find_if(list.begin(), list.end(),
                             [&](const std::string& l) { return SameIniName(l, entry.name); });
    if (entry.value.empty()) {
      if (line != list.end()) list.erase(line);
    } else if (line != list.end()) {
      *line = entry.name + "=" + entry.value;
    } else {
      list.push_back(entry.name + "=" + entry.value);
    }
  }
}

Result<std::vector<std::string>> ReadRegistryDrivers(const WindowsFacilities& system) {
  std::unique_ptr<RegistryKey> key = system.OpenLocalMachineKey(kDrivers32Key);
  if (!key) return std::vector<std::string>();
  struct Closer {
    RegistryKey& key;
    ~Closer() { key.Close(); }
  } closer{*key};
  std::vector<std::string> lines = key->ValueNames();
  for (std::string& line : lines) {
    const Result<std::string> value = key->ReadText(line);
    if (!value) return value.Error();
    line += " = " + *value;
  }
  return lines;
}

}  // namespace

std::string RegistryTypeErrorText(const std::string& name) {
  return "ﾚｼﾞｽﾄﾘ値 '" + name + "' のﾃﾞｰﾀ型が不正です";
}

Result<std::vector<std::string>> WindowsDriverSource::DriverLines() const {
  std::vector<std::string> lines;
  WindowsVersion version;
  if (!system_.QueryVersion(version)) return lines;
  switch (version.platform_id) {
    case 0:
    case 1:
      ApplyIniEntries(system_.ReadIniSection("SYSTEM.INI", "drivers32"), lines);
      break;
    case 2:
      // NT 5.1 is left out on purpose: there every codec counts as not installed.
      if (version.major == 5 && version.minor == 1) return lines;
      return ReadRegistryDrivers(system_);
    default:
      break;
  }
  return lines;
}

Result<std::vector<std::string>> FileDriverSource::DriverLines() const {
  // A file that is not there gives no drivers, as a missing catalogue gives no descriptions.
  if (!files_.IsRegularFile(path_)) return std::vector<std::string>();
  Result<std::vector<std::string>> lines = ReadTextLines(files_, path_, kShortestDriverLine);
  if (lines) return lines;
  // The source's error names the file.
  return FileError(path_ + ": " + lines.Error().what(), lines.Error().ErrorNumber());
}

}  // namespace peruton
