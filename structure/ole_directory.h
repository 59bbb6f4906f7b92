// The directory of an OLE2 compound file (Word, Excel and PowerPoint 97-2003, MSI, Outlook
// messages): its header, sector allocation and directory entries, read with bounded reads and
// with every chain checked for loops and for sectors outside the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/result.h"
#include "structure/damage.h"

namespace peruton {

// At most this many directory entries are read; the root's children among those past them are
// not listed.
inline constexpr std::size_t kMaxOleEntries = 65536;

using OleClsid = std::array<std::uint8_t, 16>;  // as stored

struct OleEntry {
  std::string name;  // UTF-8
  enum class Type : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 } type = Type::kStream;
  OleClsid clsid{};
  std::uint64_t size = 0;  // of a stream
  bool in_root = false;    // a child of the root storage
};

struct OleDirectory {
  OleClsid root_clsid{};
  // The root's children first, then the rest (the root among them), each in the directory's
  // order; unused entries are left out.
  std::vector<OleEntry> entries;
};

// Reads the directory of `file`, which starts with the compound file signature. A header, a
// sector chain or a directory that contradicts itself or the file's size gives the damage found.
Result<OleDirectory, Damage> ReadOleDirectory(InputFile& file);

// The text form of a CLSID, "{000C1084-0000-0000-C000-000000000046}", upper case.
std::string ClsidText(const OleClsid& clsid);

}  // namespace peruton
