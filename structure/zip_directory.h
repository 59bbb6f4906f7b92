// The end record and the central directory of a ZIP archive, read from the file's end with
// bounded reads; nothing is decompressed but an entry a caller asks for, within a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/result.h"
#include "structure/damage.h"

namespace peruton {

// At most this many entries are kept: the kind of an archive shows in its first entries, and a
// forged directory of millions of entries costs no more than this.
inline constexpr std::size_t kMaxZipEntries = 65536;
// At most this much of the central directory is read.
inline constexpr std::uint64_t kMaxZipDirectoryBytes = 16u << 20;

struct ZipEntry {
  std::string name;          // as stored (UTF-8 or CP437 bytes), '/' separated
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_offset = 0;  // of its local header, as the directory gives it
};

struct ZipDirectory {
  // Where the archive starts in the file: the lowest local header of the entries kept (the
  // directory's place in an archive of none), with the shift between the offsets the directory
  // gives and where the directory really is (data put before an archive whose offsets were not
  // mended). Bytes before it are not the archive's.
  std::uint64_t archive_start = 0;
  // The shift added to every offset the directory gives: the directory's real place less the
  // place it states.
  std::uint64_t shift = 0;
  // Just past the end record and its comment: bytes from here on are not the archive's.
  std::uint64_t end = 0;
  std::vector<ZipEntry> entries;  // in the directory's order, at most kMaxZipEntries
  bool entries_cut = false;       // the directory holds more entries than were kept
};

// Reads the directory of the ZIP archive that ends `file` (its last end record, ZIP64 too,
// searched in the last 64 KiB + 22 bytes). A file without an end record, or whose records or
// directory contradict themselves or the file's size, gives the damage found.
Result<ZipDirectory, Damage> ReadZipDirectory(InputFile& file);

// Just past the end record and its comment of the ZIP archive that ends `file`: the record found
// and checked as ReadZipDirectory does, without reading the directory itself.
Result<std::uint64_t, Damage> FindZipEnd(InputFile& file);

// The bytes of `entry` of `directory`, stored or deflated, when they are at most `limit` bytes
// once inflated; else, or when they cannot be read or inflated, the damage.
Result<std::string, Damage> ReadZipEntry(InputFile& file, const ZipDirectory& directory,
                                         const ZipEntry& entry, std::size_t limit);

}  // namespace peruton
