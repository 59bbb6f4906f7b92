// The codec catalogue: fourcc.txt and a driver list made of arbitrary bytes, then lookups of
// codes taken from the same bytes (shorter ones near the end, which never match), checked
// against a plain scan of the loaded lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/memory_fs.h"
#include "platform/text.h"
#include "riff/avi_inspector.h"
#include "riff/driver_sources.h"

namespace {

std::string ExpectedName(const std::vector<std::string>& lines, const std::string& code) {
  if (code.size() != 4) return {};
  for (const std::string& line : lines) {
    if (peruton::UpperAscii(line).find(code) != std::string::npos) {
      return (line.size() > 5 ? line.substr(5) : std::string()) + " ";
    }
  }
  return {};
}

bool ExpectedInstalled(const std::vector<std::string>& lines, std::string key) {
  if (key == "VIDC.DX50") key = "VIDC.DIVX";
  if (key == "VIDC.MP43") key = "VIDC.MP42";
  if (key.rfind("VIDC.", 0) != 0 || key.size() != 9) return false;
  for (const std::string& line : lines) {
    if (peruton::UpperAscii(line).find(key) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  peruton::fuzz::MemoryFileSystem files("/fuzz/fourcc.txt", bytes);
  peruton::FileDriverSource drivers("/fuzz/fourcc.txt", files);
  peruton::AviInspector riff(drivers, files, "/fuzz");
  riff.Catalogue().Load();

  for (const std::string& line : riff.Catalogue().FourCCList()) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
  }
  for (std::size_t at = 0; at < size && at < 64; at += 3) {
    std::string code = peruton::UpperAscii(bytes.substr(at, 4));
    if (riff.Catalogue().DescribeFourCC(code) != ExpectedName(riff.Catalogue().FourCCList(), code))
      std::abort();
    std::string key = "VIDC." + code;
    if (riff.Catalogue().IsCodecInstalled(key) !=
        ExpectedInstalled(riff.Catalogue().DriverList(), key))
      std::abort();
  }
  return 0;
}
