// Builders of small ZIP archives and OLE2 compound files for the containers' tests, byte by byte
// so that a test can forge any field, and files that are mostly nothing: huge ones whose few
// written places are held, and ones that count what is read of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace peruton::test {

inline std::string Le16(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
inline std::string Le32(std::uint32_t v) {
  return Le16(v & 0xFFFF) + Le16(v >> 16);
}
inline std::string Le64(std::uint64_t v) {
  return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}
// Overwrites bytes of `s` at `at` with `bytes`.
inline void Patch(std::string& s, std::size_t at, const std::string& bytes) {
  s.replace(at, bytes.size(), bytes);
}

// `data` as a raw deflate stream of stored blocks: what an inflater must take, made without a
// compressor.
inline std::string StoredDeflate(std::string_view data) {
  std::string out;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 0xFFFF);
    const bool last = at + n == data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += Le16(static_cast<std::uint32_t>(n)) + Le16(static_cast<std::uint32_t>(~n & 0xFFFF));
    out += data.substr(at, n);
    at += n;
  } while (at < data.size());
  return out;
}

// --- ZIP ---

struct ZipItem {
  std::string name;
  std::string data;  // as it is stored: raw deflate when method is 8
  std::uint16_t method = 0;
  std::uint64_t size = 0;  // once inflated; data.size() when stored
  std::uint16_t flags = 0;
};

inline ZipItem Stored(std::string name, std::string data) {
  const std::uint64_t size = data.size();
  return ZipItem{std::move(name), std::move(data), 0, size, 0};
}
inline ZipItem Deflated(std::string name, std::string_view data) {
  return ZipItem{std::move(name), StoredDeflate(data), 8, data.size(), 0};
}

struct ZipOptions {
  std::string before;  // put before the archive, its offsets not mended
  std::string comment;
  std::string after;   // put after the end record and its comment
  bool zip64 = false;  // ZIP64 extra fields, end record and locator
};
inline ZipOptions Zip64Options(std::string before = "") {
  return {std::move(before), "", "", true};
}

// Where the parts of a built archive are, so that a test can forge them.
struct ZipBuild {
  std::string bytes;
  std::vector<std::size_t> local_at;
  std::vector<std::size_t> entry_at;  // of each central directory entry
  std::size_t directory_at = 0;
  std::size_t zip64_end_at = 0;  // with ZipOptions::zip64
  std::size_t end_at = 0;
};

inline ZipBuild BuildZip(const std::vector<ZipItem>& items, const ZipOptions& options = {}) {
  ZipBuild build;
  std::string& out = build.bytes;
  out = options.before;
  const std::size_t base = out.size();
  const std::uint32_t marker = 0xFFFFFFFF;
  for (const ZipItem& item : items) {
    build.local_at.push_back(out.size());
    out += "PK\3\4" + Le16(45) + Le16(item.flags) + Le16(item.method) + Le32(0) + Le32(0);
    if (options.zip64) {
      out += Le32(marker) + Le32(marker) + Le16(static_cast<std::uint32_t>(item.name.size())) +
             Le16(20) + item.name + Le16(1) + Le16(16) + Le64(item.size) + Le64(item.data.size());
    } else {
      out += Le32(static_cast<std::uint32_t>(item.data.size())) +
             Le32(static_cast<std::uint32_t>(item.size)) +
             Le16(static_cast<std::uint32_t>(item.name.size())) + Le16(0) + item.name;
    }
    out += item.data;
  }
  build.directory_at = out.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ZipItem& item = items[i];
    const std::uint64_t offset = build.local_at[i] - base;
    build.entry_at.push_back(out.size());
    out +=
        "PK\1\2" + Le16(45) + Le16(45) + Le16(item.flags) + Le16(item.method) + Le32(0) + Le32(0);
    if (options.zip64) {
      out += Le32(marker) + Le32(marker) + Le16(static_cast<std::uint32_t>(item.name.size())) +
             Le16(28) + Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(marker) + item.name + Le16(1) +
             Le16(24) + Le64(item.size) + Le64(item.data.size()) + Le64(offset);
    } else {
      out += Le32(static_cast<std::uint32_t>(item.data.size())) +
             Le32(static_cast<std::uint32_t>(item.size)) +
             Le16(static_cast<std::uint32_t>(item.name.size())) + Le16(0) + Le16(0) + Le16(0) +
             Le16(0) + Le32(0) + Le32(static_cast<std::uint32_t>(offset)) + item.name;
    }
  }
  const std::uint64_t directory_size = out.size() - build.directory_at;
  const std::uint64_t directory_offset = build.directory_at - base;
  if (options.zip64) {
    build.zip64_end_at = out.size();
    out += "PK\6\6" + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(items.size()) +
           Le64(items.size()) + Le64(directory_size) + Le64(directory_offset);
    out += "PK\6\7" + Le32(0) + Le64(build.zip64_end_at - base) + Le32(1);
  }
  build.end_at = out.size();
  const std::uint32_t count = options.zip64 ? 0xFFFF : static_cast<std::uint32_t>(items.size());
  out += "PK\5\6" + Le16(0) + Le16(0) + Le16(count) + Le16(count) +
         Le32(options.zip64 ? marker : static_cast<std::uint32_t>(directory_size)) +
         Le32(options.zip64 ? marker : static_cast<std::uint32_t>(directory_offset)) +
         Le16(static_cast<std::uint32_t>(options.comment.size())) + options.comment;
  out += options.after;
  return build;
}

inline std::string Zip(const std::vector<ZipItem>& items, const ZipOptions& options = {}) {
  return BuildZip(items, options).bytes;
}

// --- OLE2 compound files ---

inline constexpr std::uint32_t kOleNone = 0xFFFFFFFF;
inline constexpr std::uint32_t kOleEndOfChain = 0xFFFFFFFE;

struct OleNode {
  std::u16string name;
  std::uint8_t type = 2;  // 1 storage, 2 stream, 5 root, 0 unused
  std::uint32_t left = kOleNone;
  std::uint32_t right = kOleNone;
  std::uint32_t child = kOleNone;
  std::array<std::uint8_t, 16> clsid{};
  std::uint64_t size = 0;  // no data is written: a stream's first sector is the end of a chain
};

struct OleOptions {
  unsigned shift = 9;
  // Free sectors after the directory: enough of them make the FAT longer than the header's 109
  // places, so that the DIFAT needs sectors of its own.
  std::size_t padding_sectors = 0;
};
inline constexpr OleOptions kSectors4096{12, 0};
inline OleOptions Padded(std::size_t sectors) {
  return {9, sectors};
}

// Where the parts of a built compound file are, so that a test can forge them.
struct OleBuild {
  std::string bytes;
  std::size_t sector_size = 0;
  std::vector<std::uint32_t> fat_sectors;
  std::vector<std::uint32_t> difat_sectors;
  std::vector<std::uint32_t> directory_sectors;
  // The byte offset of sector `n`.
  std::size_t At(std::uint32_t n) const { return (std::size_t{n} + 1) * sector_size; }
  // The byte offset of sector `n`'s entry in the FAT.
  std::size_t FatEntryAt(std::uint32_t n) const {
    const std::size_t per = sector_size / 4;
    return At(fat_sectors[n / per]) + n % per * 4;
  }
};

// The root with `children` below it, linked as a chain of right siblings (what readers take,
// though no balanced tree), entries numbered 1, 2, ... in order.
inline std::vector<OleNode> RootWith(std::vector<OleNode> children,
                                     std::array<std::uint8_t, 16> root_clsid = {}) {
  std::vector<OleNode> nodes;
  OleNode root{u"Root Entry", 5};
  root.clsid = root_clsid;
  root.child = children.empty() ? kOleNone : 1;
  nodes.push_back(root);
  for (std::size_t i = 0; i < children.size(); ++i) {
    children[i].right = i + 1 < children.size() ? static_cast<std::uint32_t>(i + 2) : kOleNone;
    nodes.push_back(children[i]);
  }
  return nodes;
}

inline OleBuild BuildOle(const std::vector<OleNode>& nodes, const OleOptions& options = {}) {
  OleBuild build;
  const std::size_t size = std::size_t{1} << options.shift;
  build.sector_size = size;
  const std::size_t per = size / 4;
  const std::size_t per_directory = size / 128;
  const std::size_t directory = (nodes.size() + per_directory - 1) / per_directory;
  std::size_t fat = 1, difat = 0;
  for (;;) {
    const std::size_t total = fat + difat + directory + options.padding_sectors;
    const std::size_t need_fat = (total + per - 1) / per;
    const std::size_t need_difat = need_fat > 109 ? (need_fat - 109 + per - 2) / (per - 1) : 0;
    if (need_fat == fat && need_difat == difat) break;
    fat = need_fat;
    difat = need_difat;
  }
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < fat; ++i) build.fat_sectors.push_back(next++);
  for (std::size_t i = 0; i < difat; ++i) build.difat_sectors.push_back(next++);
  for (std::size_t i = 0; i < directory; ++i) build.directory_sectors.push_back(next++);
  const std::size_t total = next + options.padding_sectors;

  std::string& out = build.bytes;
  out.assign((total + 1) * size, '\0');
  std::string header =
      "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0') + Le16(0x3E) +
      Le16(options.shift == 12 ? 4 : 3) + Le16(0xFFFE) + Le16(options.shift) + Le16(6) +
      std::string(6, '\0') + Le32(options.shift == 12 ? static_cast<std::uint32_t>(directory) : 0) +
      Le32(static_cast<std::uint32_t>(fat)) +
      Le32(build.directory_sectors.empty() ? kOleEndOfChain : build.directory_sectors[0]) +
      Le32(0) + Le32(4096) + Le32(kOleEndOfChain) + Le32(0) +
      Le32(difat == 0 ? kOleEndOfChain : build.difat_sectors[0]) +
      Le32(static_cast<std::uint32_t>(difat));
  for (std::size_t i = 0; i < 109; ++i) {
    header += Le32(i < fat ? build.fat_sectors[i] : kOleNone);
  }
  Patch(out, 0, header);
  // The DIFAT sectors list the FAT sectors past the header's 109, each ending with the next.
  for (std::size_t d = 0; d < difat; ++d) {
    std::string sector;
    for (std::size_t i = 0; i + 1 < per; ++i) {
      const std::size_t k = 109 + d * (per - 1) + i;
      sector += Le32(k < fat ? build.fat_sectors[k] : kOleNone);
    }
    sector += Le32(d + 1 < difat ? build.difat_sectors[d + 1] : kOleEndOfChain);
    Patch(out, build.At(build.difat_sectors[d]), sector);
  }
  // The FAT: its own sectors and the DIFAT's marked, the directory's chained, the rest free.
  std::vector<std::uint32_t> entries(fat * per, kOleNone);
  for (std::uint32_t s : build.fat_sectors) entries[s] = 0xFFFFFFFD;
  for (std::uint32_t s : build.difat_sectors) entries[s] = 0xFFFFFFFC;
  for (std::size_t i = 0; i < directory; ++i) {
    entries[build.directory_sectors[i]] =
        i + 1 < directory ? build.directory_sectors[i + 1] : kOleEndOfChain;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Patch(out, build.At(build.fat_sectors[i / per]) + i % per * 4, Le32(entries[i]));
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const OleNode& node = nodes[i];
    std::string entry;
    for (char16_t c : node.name) entry += Le16(c);
    entry.resize(64, '\0');
    entry += Le16(node.name.empty() ? 0 : static_cast<std::uint32_t>(node.name.size() * 2 + 2));
    entry += static_cast<char>(node.type);
    entry += '\1';  // black
    entry += Le32(node.left) + Le32(node.right) + Le32(node.child);
    entry.append(reinterpret_cast<const char*>(node.clsid.data()), 16);
    entry += Le32(0) + Le64(0) + Le64(0) + Le32(kOleEndOfChain) + Le64(node.size);
    const std::size_t at =
        build.At(build.directory_sectors[i / per_directory]) + i % per_directory * 128;
    Patch(out, at, entry);
  }
  return build;
}

// The CLSID as stored of its text form's numbers.
inline std::array<std::uint8_t, 16> Clsid(std::uint32_t data1, std::uint16_t data2,
                                          std::uint16_t data3, std::array<std::uint8_t, 8> data4) {
  std::array<std::uint8_t, 16> c{};
  const std::string head = Le32(data1) + Le16(data2) + Le16(data3);
  std::copy(head.begin(), head.end(), c.begin());
  std::copy(data4.begin(), data4.end(), c.begin() + 8);
  return c;
}

// --- Files ---

// A file of `size` bytes, zero but where `parts` put bytes, that counts what is read of it.
class SparseFile : public InputFile {
 public:
  explicit SparseFile(std::uint64_t size, std::map<std::uint64_t, std::string> parts = {})
      : size_(size), parts_(std::move(parts)) {}
  SparseFile(const std::string& bytes) : SparseFile(bytes.size(), {{0, bytes}}) {}

  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return position_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    n = ReadAt(position_, buffer, n);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (offset >= size_) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    ++reads_;
    bytes_read_ += n;
    Fill(offset, static_cast<char*>(buffer), n);
    return n;
  }

  std::uint64_t Reads() const { return reads_; }
  std::uint64_t BytesRead() const { return bytes_read_; }

 protected:
  // Writes the bytes [offset, offset + n) of the file to `out`.
  virtual void Fill(std::uint64_t offset, char* out, std::size_t n) const {
    std::memset(out, 0, n);
    for (const auto& [at, bytes] : parts_) {
      const std::uint64_t end = at + bytes.size();
      if (end <= offset || at >= offset + n) continue;
      const std::uint64_t from = std::max(at, offset);
      const std::uint64_t to = std::min(end, offset + n);
      std::memcpy(out + (from - offset), bytes.data() + (from - at),
                  static_cast<std::size_t>(to - from));
    }
  }

 private:
  std::uint64_t size_;
  std::map<std::uint64_t, std::string> parts_;
  std::uint64_t position_ = 0;
  std::uint64_t reads_ = 0;
  std::uint64_t bytes_read_ = 0;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of the fixtures made by real tools, beside this header.
inline std::filesystem::path FixtureFolder(const char* kind) {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / kind;
}

// A fresh folder under the system's temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("peruton-structure-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#ifndef _WIN32
// The standard output of `command`, run by the shell; nothing when it cannot run or fails.
inline std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// `text` quoted for the shell.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The lines of `text`.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}
#endif

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace peruton::test
