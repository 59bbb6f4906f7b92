// The OLE2 directory reader and the kind told from it, over arbitrary bytes. Damage is expected; a
// crash, an out-of-bounds access, a loop that does not end or a result that contradicts itself is
// a finding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/memory_fs.h"
#include "structure/container_kind.h"
#include "structure/ole_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peruton;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::MemoryFileSystem files("/fuzz/input.doc", bytes);
  Result<std::unique_ptr<InputFile>> opened = files.Open("/fuzz/input.doc");
  if (!opened) std::abort();
  Result<OleDirectory, Damage> read = ReadOleDirectory(**opened);
  if (!read) {
    if (read.Error().reason.empty()) std::abort();
    return 0;
  }
  const std::vector<OleEntry>& entries = read->entries;
  if (entries.size() > kMaxOleEntries) std::abort();
  // One root; the root's children first, then none of them.
  if (std::count_if(entries.begin(), entries.end(),
                    [](const OleEntry& e) { return e.type == OleEntry::Type::kRoot; }) != 1) {
    std::abort();
  }
  const auto others =
      std::find_if(entries.begin(), entries.end(), [](const OleEntry& e) { return !e.in_root; });
  if (std::any_of(others, entries.end(), [](const OleEntry& e) { return e.in_root; })) {
    std::abort();
  }
  const std::string clsid = ClsidText(read->root_clsid);
  if (clsid.size() != 38 || clsid.front() != '{' || clsid.back() != '}') std::abort();
  // A kind comes with what told it: a child of the root, or the root's CLSID.
  const ContainerKind kind = OleKind(*read);
  if (kind.mime.empty() != kind.evidence.empty()) std::abort();
  for (const std::string& evidence : kind.evidence) {
    const bool child = std::any_of(entries.begin(), entries.end(), [&](const OleEntry& e) {
      return e.in_root && e.name == evidence;
    });
    if (!child && evidence != "CLSID " + clsid) std::abort();
  }
  return 0;
}
