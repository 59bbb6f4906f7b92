// Reading the directory of an OLE2 compound file: the header, the sectors of the FAT that the
// directory's chain needs, and the directory entries, every chain checked as it is followed.
#include "structure/ole_directory.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/byte_order.h"

namespace peruton {

namespace {

// The header (512 bytes, padded to a whole sector), every number little-endian:
//   0   signature D0 CF 11 E0 A1 B1 1A E1
//   30  sector shift: 9 (512-byte sectors) or 12 (4096)
//   44  number of FAT sectors        48  first directory sector
//   68  first DIFAT sector           72  number of DIFAT sectors
//   76  the first 109 FAT sector numbers (the DIFAT's head)
// Sector n starts at (n + 1) << shift. A DIFAT sector lists FAT sectors and ends with the number
// of the next DIFAT sector; a FAT sector gives for each sector the next one of its chain.
// Directory entry (128 bytes): name (UTF-16LE, 64 bytes), name length in bytes with the closing
// zero, type, colour, left sibling, right sibling, child, CLSID, state, two times, first sector,
// size (64 bits; 32 in files of 512-byte sectors).
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kNameBytes = 64;
// Sector numbers above this are marks, not sectors.
constexpr std::uint32_t kMaxSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// No sibling or child.
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

Damage Broken(std::string reason) {
  return Damage{std::move(reason)};
}

// `units` UTF-16LE code units as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const unsigned char* p, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = LoadLe16(p + 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t low = LoadLe16(p + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    AppendUtf8(c, out);
  }
  return out;
}

// The sectors of one compound file and the part of its FAT that has been asked for.
class Sectors {
 public:
  Sectors(InputFile& file, unsigned shift)
      : file_(file),
        size_(std::size_t{1} << shift),
        count_(file.Size() >> shift == 0 ? 0 : (file.Size() >> shift) - 1) {}

  std::size_t Size() const { return size_; }
  // Sectors wholly inside the file.
  std::uint64_t Count() const { return count_; }
  void SetFatSectors(std::vector<std::uint32_t> fat_sectors) {
    fat_sectors_ = std::move(fat_sectors);
  }

  // Sector `n`, which lies inside the file; nothing when it cannot be read.
  std::optional<std::string> Read(std::uint32_t n) {
    std::string bytes(size_, '\0');
    if (file_.ReadAt((std::uint64_t{n} + 1) * size_, bytes.data(), size_) != size_) {
      return std::nullopt;
    }
    return bytes;
  }

  // The sector after `n` in its chain, as the FAT gives it.
  Result<std::uint32_t, Damage> Next(std::uint32_t n) {
    const std::size_t per_sector = size_ / 4;
    const std::size_t index = n / per_sector;
    auto cached = fat_.find(index);
    if (cached == fat_.end()) {
      if (index >= fat_sectors_.size()) {
        return Broken("sector " + std::to_string(n) + " has no entry in the FAT");
      }
      const std::uint32_t fat_sector = fat_sectors_[index];
      if (fat_sector >= count_) {
        return Broken("FAT sector " + std::to_string(index) + " lies past the end of the file");
      }
      std::optional<std::string> bytes = Read(fat_sector);
      if (!bytes) return Broken("FAT sector " + std::to_string(index) + " cannot be read");
      cached = fat_.emplace(index, *std::move(bytes)).first;
    }
    return LoadLe32(reinterpret_cast<const unsigned char*>(cached->second.data()) +
                    n % per_sector * 4);
  }

 private:
  InputFile& file_;
  std::size_t size_;
  std::uint64_t count_;
  std::vector<std::uint32_t> fat_sectors_;
  // The FAT sectors read so far, by their place in the FAT: only those the chains followed need.
  std::map<std::size_t, std::string> fat_;
};

// The numbers of the FAT sectors that cover the sectors inside the file: the header's 109, then
// those of the DIFAT's chain.
Result<std::vector<std::uint32_t>, Damage> ReadDifat(Sectors& sectors,
                                                     const unsigned char* header) {
  const std::uint32_t fat_count = LoadLe32(header + 44);
  if (fat_count > sectors.Count()) {
    return Broken("the header counts more FAT sectors than the file holds");
  }
  const std::size_t per_sector = sectors.Size() / 4;
  // FAT sectors past these would describe sectors past the end of the file.
  const std::size_t needed = static_cast<std::size_t>(
      std::min<std::uint64_t>(fat_count, (sectors.Count() + per_sector - 1) / per_sector));
  std::vector<std::uint32_t> fat_sectors;
  fat_sectors.reserve(needed);
  for (std::size_t i = 0; i < kHeaderDifat && fat_sectors.size() < needed; ++i) {
    fat_sectors.push_back(LoadLe32(header + 76 + 4 * i));
  }
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t next = LoadLe32(header + 68);
  while (fat_sectors.size() < needed) {
    if (next > kMaxSector) return Broken("the DIFAT ends before it lists every FAT sector");
    if (next >= sectors.Count()) {
      return Broken("DIFAT sector " + std::to_string(next) + " lies past the end of the file");
    }
    if (!seen.insert(next).second) return Broken("the DIFAT's chain loops");
    std::optional<std::string> bytes = sectors.Read(next);
    if (!bytes) return Broken("DIFAT sector " + std::to_string(next) + " cannot be read");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    for (std::size_t i = 0; i + 1 < per_sector && fat_sectors.size() < needed; ++i) {
      fat_sectors.push_back(LoadLe32(p + 4 * i));
    }
    next = LoadLe32(p + 4 * (per_sector - 1));
  }
  return fat_sectors;
}

struct RawEntry {
  OleEntry entry;
  std::uint8_t type = 0;  // 0: unused
  std::uint32_t left = kNoEntry;
  std::uint32_t right = kNoEntry;
  std::uint32_t child = kNoEntry;
};

// Entry `index` from its 128 bytes at `p`; `sizes_32_bits` for files of 512-byte sectors, whose
// writers may leave the high half of a size unset.
Result<RawEntry, Damage> ReadEntry(const unsigned char* p, std::size_t index, bool sizes_32_bits) {
  RawEntry raw;
  raw.type = p[66];
  if (raw.type == 0) return raw;
  const std::string number = std::to_string(index);
  if (raw.type != 1 && raw.type != 2 && raw.type != 5) {
    return Broken("directory entry " + number + " is of unknown type " + std::to_string(raw.type));
  }
  const std::uint16_t name_length = LoadLe16(p + kNameBytes);
  if (name_length > kNameBytes || name_length % 2 != 0) {
    return Broken("directory entry " + number + "'s name length " + std::to_string(name_length) +
                  " is not that of a name");
  }
  raw.entry.name = Utf16ToUtf8(p, name_length == 0 ? 0 : name_length / 2 - 1);
  raw.entry.type = static_cast<OleEntry::Type>(raw.type);
  raw.left = LoadLe32(p + 68);
  raw.right = LoadLe32(p + 72);
  raw.child = LoadLe32(p + 76);
  std::copy(p + 80, p + 96, raw.entry.clsid.begin());
  raw.entry.size = sizes_32_bits ? LoadLe32(p + 120) : LoadLe64(p + 120);
  return raw;
}

}  // namespace

Result<OleDirectory, Damage> ReadOleDirectory(InputFile& file) {
  unsigned char header[kHeaderSize];
  if (file.Size() < kHeaderSize) return Broken("the file is shorter than a compound file header");
  if (file.ReadAt(0, header, kHeaderSize) != kHeaderSize) {
    return Broken("the compound file header cannot be read");
  }
  if (!std::equal(std::begin(kSignature), std::end(kSignature), header)) {
    return Broken("no compound file signature");
  }
  const unsigned shift = LoadLe16(header + 30);
  if (shift != 9 && shift != 12) {
    return Broken("sectors of 2^" + std::to_string(shift) + " bytes, neither 512 nor 4096");
  }
  Sectors sectors(file, shift);
  Result<std::vector<std::uint32_t>, Damage> difat = ReadDifat(sectors, header);
  if (!difat) return difat.Error();
  sectors.SetFatSectors(*std::move(difat));

  // The directory's chain, read until it ends or kMaxOleEntries entries are in.
  std::vector<RawEntry> raw;
  bool cut = false;
  std::unordered_set<std::uint32_t> seen;
  const std::size_t per_sector = sectors.Size() / kEntrySize;
  for (std::uint32_t next = LoadLe32(header + 48); next != kEndOfChain;) {
    if (raw.size() >= kMaxOleEntries) {
      cut = true;
      break;
    }
    if (next > kMaxSector) return Broken("the directory's chain breaks off");
    if (next >= sectors.Count()) {
      return Broken("directory sector " + std::to_string(next) + " lies past the end of the file");
    }
    if (!seen.insert(next).second) return Broken("the directory's chain loops");
    std::optional<std::string> bytes = sectors.Read(next);
    if (!bytes) return Broken("directory sector " + std::to_string(next) + " cannot be read");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    for (std::size_t i = 0; i < per_sector && raw.size() < kMaxOleEntries; ++i) {
      Result<RawEntry, Damage> entry = ReadEntry(p + i * kEntrySize, raw.size(), shift == 9);
      if (!entry) return entry.Error();
      raw.push_back(*std::move(entry));
    }
    Result<std::uint32_t, Damage> after = sectors.Next(next);
    if (!after) return after.Error();
    next = *after;
  }
  if (raw.empty()) return Broken("the directory is empty");
  if (raw[0].type != 5) return Broken("the first directory entry is not the root");

  // The root's children are the nodes of the tree under its child: follow left and right
  // siblings, each entry at most once.
  std::vector<bool> in_root(raw.size(), false);
  std::vector<bool> visited(raw.size(), false);
  visited[0] = true;
  std::vector<std::uint32_t> pending = {raw[0].child};
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    if (id == kNoEntry) continue;
    if (id >= raw.size()) {
      if (cut) continue;  // among the entries left unread
      return Broken("the root's tree points at entry " + std::to_string(id) +
                    ", past the directory's end");
    }
    if (visited[id]) return Broken("the root's tree loops at entry " + std::to_string(id));
    visited[id] = true;
    if (raw[id].type == 0 || raw[id].type == 5) {
      return Broken("the root's tree reaches entry " + std::to_string(id) +
                    ", which is no stream or storage");
    }
    in_root[id] = true;
    pending.push_back(raw[id].left);
    pending.push_back(raw[id].right);
  }

  OleDirectory directory;
  std::copy(raw[0].entry.clsid.begin(), raw[0].entry.clsid.end(), directory.root_clsid.begin());
  for (bool children : {true, false}) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].type == 0 || in_root[i] != children) continue;
      if (i != 0 && raw[i].type == 5) {
        return Broken("directory entry " + std::to_string(i) + " is a second root");
      }
      raw[i].entry.in_root = children;
      directory.entries.push_back(std::move(raw[i].entry));
    }
  }
  return directory;
}

std::string ClsidText(const OleClsid& c) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(LoadLe32(c.data())),
                static_cast<unsigned>(LoadLe16(c.data() + 4)),
                static_cast<unsigned>(LoadLe16(c.data() + 6)), c[8], c[9], c[10], c[11], c[12],
                c[13], c[14], c[15]);
  return text;
}

}  // namespace peruton
