// Reading a ZIP archive's directory from its end, and one entry's bytes within a limit.
#include "structure/zip_directory.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "platform/byte_order.h"

namespace peruton {

namespace {

// The records, every number little-endian:
//   end record (22 bytes): "PK\5\6", disk, disk of the directory, entries on this disk, entries,
//     directory size, directory offset, comment length; the comment follows
//   ZIP64 locator (20 bytes, just before the end record): "PK\6\7", disk of the ZIP64 end record,
//     its offset, number of disks
//   ZIP64 end record (56 bytes and extensible data): "PK\6\6", size of the rest, versions, disk,
//     disk of the directory, entries on this disk, entries, directory size, directory offset
//   directory entry (46 bytes, then name, extra field, comment): "PK\1\2", versions, flags,
//     method, time, date, CRC, compressed size, size, lengths of name, extra and comment, disk,
//     attributes, local header offset
//   local header (30 bytes, then name and extra field): "PK\3\4", version, flags, method, time,
//     date, CRC, compressed size, size, lengths of name and extra
constexpr std::uint32_t kLocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kLocalSize = 30;
// The end record with the longest comment: the last end record lies within this much of the end.
constexpr std::size_t kTailSize = kEndSize + 0xFFFF;
// The extra field that carries the 64-bit sizes and offset.
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
// The directory and an entry's data are read this much at a time.
constexpr std::size_t kBlock = 64 * 1024;
// A name quoted in a reason is cut to this many bytes: a reason is one line of a note.
constexpr std::size_t kQuotedName = 80;

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

Damage Broken(std::string reason) {
  return Damage{std::move(reason)};
}

std::string Quoted(std::string_view name) {
  if (name.size() <= kQuotedName) return "\"" + std::string(name) + "\"";
  return "\"" + std::string(name.substr(0, kQuotedName)) + "...\"";
}

// Exactly n bytes at `at`, or nothing when the file ends or the read fails first.
std::optional<std::string> ReadBytes(InputFile& file, std::uint64_t at, std::size_t n) {
  std::string bytes(n, '\0');
  if (file.ReadAt(at, bytes.data(), n) != n) return std::nullopt;
  return bytes;
}

// What an end record (with its ZIP64 record, where there is one) says, and where the directory
// it describes really lies.
struct EndRecord {
  std::uint64_t end = 0;  // past the comment
  std::uint64_t entries = 0;
  bool entries_16_bits = true;  // the count is the end record's, which wraps at 65536
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;  // as stated
  std::uint64_t directory_at = 0;      // where it is: the records after it less its size
};

// The ZIP64 end record of the locator at `locator_at`: just before the locator, where it is in
// an archive whose offsets were mended or not, else where the locator says.
Result<std::string, Damage> FindZip64End(InputFile& file, std::uint64_t locator_at,
                                         std::uint64_t stated_at, std::uint64_t& found_at) {
  if (locator_at >= kZip64EndSize) {
    const std::uint64_t at = locator_at - kZip64EndSize;
    if (std::optional<std::string> record = ReadBytes(file, at, kZip64EndSize);
        record && LoadLe32(Bytes(*record)) == kZip64EndSignature &&
        LoadLe64(Bytes(*record) + 4) == kZip64EndSize - 12) {
      found_at = at;
      return *std::move(record);
    }
  }
  if (stated_at <= locator_at && locator_at - stated_at >= kZip64EndSize) {
    if (std::optional<std::string> record = ReadBytes(file, stated_at, kZip64EndSize);
        record && LoadLe32(Bytes(*record)) == kZip64EndSignature) {
      const std::uint64_t rest = LoadLe64(Bytes(*record) + 4);
      if (rest >= kZip64EndSize - 12 && rest <= locator_at - stated_at - 12) {
        found_at = stated_at;
        return *std::move(record);
      }
    }
  }
  return Broken("no ZIP64 end record where its locator points");
}

// The end record at `at`, whose 22 bytes are `record`, checked against itself and the file.
Result<EndRecord, Damage> ReadEndRecord(InputFile& file, std::uint64_t at,
                                        const unsigned char* record) {
  const std::uint64_t size = file.Size();
  EndRecord end;
  const std::uint16_t comment = LoadLe16(record + 20);
  if (size - at - kEndSize < comment) {
    return Broken("the end record's comment runs past the end of the file");
  }
  end.end = at + kEndSize + comment;
  std::uint64_t records_at = at;  // the first record after the directory
  std::optional<std::string> locator;
  if (at >= kLocatorSize) locator = ReadBytes(file, at - kLocatorSize, kLocatorSize);
  if (locator && LoadLe32(Bytes(*locator)) == kLocatorSignature) {
    const unsigned char* l = Bytes(*locator);
    if (LoadLe32(l + 4) != 0 || LoadLe32(l + 16) > 1)
      return Broken("the archive spans several disks");
    std::uint64_t zip64_at = 0;
    Result<std::string, Damage> zip64 =
        FindZip64End(file, at - kLocatorSize, LoadLe64(l + 8), zip64_at);
    if (!zip64) return zip64.Error();
    const unsigned char* z = Bytes(*zip64);
    if (LoadLe32(z + 16) != 0 || LoadLe32(z + 20) != 0)
      return Broken("the archive spans several disks");
    if (LoadLe64(z + 24) != LoadLe64(z + 32)) {
      return Broken("the ZIP64 end record's two entry counts disagree");
    }
    end.entries = LoadLe64(z + 32);
    end.entries_16_bits = false;
    end.directory_size = LoadLe64(z + 40);
    end.directory_offset = LoadLe64(z + 48);
    records_at = zip64_at;
  } else {
    if (LoadLe16(record + 4) != 0 || LoadLe16(record + 6) != 0) {
      return Broken("the archive spans several disks");
    }
    if (LoadLe16(record + 8) != LoadLe16(record + 10)) {
      return Broken("the end record's two entry counts disagree");
    }
    end.entries = LoadLe16(record + 10);
    end.directory_size = LoadLe32(record + 12);
    end.directory_offset = LoadLe32(record + 16);
  }
  if (end.directory_size > records_at) {
    return Broken("the central directory is said to be larger than what comes before its end");
  }
  end.directory_at = records_at - end.directory_size;
  if (end.directory_offset > end.directory_at) {
    return Broken("the central directory's offset lies past where the directory is");
  }
  if (end.entries > end.directory_size / kEntrySize) {
    return Broken("the end record counts more entries than the central directory can hold");
  }
  if (end.directory_size > 0) {
    std::optional<std::string> first = ReadBytes(file, end.directory_at, 4);
    if (!first || LoadLe32(Bytes(*first)) != kEntrySignature) {
      return Broken("no central directory where the end record puts it");
    }
  }
  return end;
}

// The last end record of `file` whose fields agree with themselves and the file; when none
// does, the damage of the last one.
Result<EndRecord, Damage> FindEndRecord(InputFile& file) {
  const std::uint64_t size = file.Size();
  if (size < kEndSize) return Broken("no end record: the file is shorter than one");
  const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, kTailSize));
  const std::uint64_t tail_at = size - tail_size;
  std::optional<std::string> tail = ReadBytes(file, tail_at, tail_size);
  if (!tail) return Broken("the end of the file cannot be read");
  const unsigned char* p = Bytes(*tail);
  const std::string_view signature("PK\x05\x06", 4);
  std::optional<Damage> last_damage;
  // From the last place a whole record fits back to the start, found by the library's search.
  for (std::size_t i = std::string_view(*tail).rfind(signature, tail_size - kEndSize);
       i != std::string_view::npos;
       i = i == 0 ? std::string_view::npos : std::string_view(*tail).rfind(signature, i - 1)) {
    Result<EndRecord, Damage> end = ReadEndRecord(file, tail_at + i, p + i);
    if (end) return end;
    if (!last_damage) last_damage = end.Error();
  }
  if (last_damage) return *std::move(last_damage);
  return Broken("no end record");
}

// The central directory's bytes, read a block at a time as the entries are taken from them.
class DirectoryBytes {
 public:
  DirectoryBytes(InputFile& file, std::uint64_t at, std::uint64_t readable)
      : file_(file), at_(at), readable_(readable) {}

  // The bytes [offset, offset + n) of the directory, or null when they cannot be read; offset + n
  // lies within the readable part.
  const unsigned char* Get(std::uint64_t offset, std::size_t n) {
    if (offset < buffer_offset_ || offset + n > buffer_offset_ + buffer_.size()) {
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max(n, kBlock), readable_ - offset));
      buffer_.resize(count);
      buffer_offset_ = offset;
      if (file_.ReadAt(at_ + offset, buffer_.data(), count) != count) {
        buffer_.clear();
        return nullptr;
      }
    }
    return Bytes(buffer_) + (offset - buffer_offset_);
  }

 private:
  InputFile& file_;
  std::uint64_t at_;
  std::uint64_t readable_;
  std::string buffer_;
  std::uint64_t buffer_offset_ = 0;
};

// Takes the 64-bit values of `entry` that its directory entry marks with 0xFFFFFFFF from the
// ZIP64 extra field among `extra`; false when they are not there.
bool ReadZip64Extra(const unsigned char* extra, std::size_t length, bool size_marked,
                    bool compressed_marked, bool offset_marked, ZipEntry& entry) {
  std::size_t pos = 0;
  while (length - pos >= 4) {
    const std::uint16_t id = LoadLe16(extra + pos);
    const std::uint16_t field = LoadLe16(extra + pos + 2);
    pos += 4;
    if (field > length - pos) return false;
    if (id != kZip64Extra) {
      pos += field;
      continue;
    }
    const unsigned char* value = extra + pos;
    std::size_t left = field;
    auto take = [&](bool marked, std::uint64_t& out) {
      if (!marked) return true;
      if (left < 8) return false;
      out = LoadLe64(value);
      value += 8;
      left -= 8;
      return true;
    };
    return take(size_marked, entry.uncompressed_size) &&
           take(compressed_marked, entry.compressed_size) &&
           take(offset_marked, entry.local_offset);
  }
  return false;
}

}  // namespace

Result<ZipDirectory, Damage> ReadZipDirectory(InputFile& file) {
  Result<EndRecord, Damage> found = FindEndRecord(file);
  if (!found) return found.Error();
  const EndRecord& end = *found;
  ZipDirectory directory;
  directory.end = end.end;
  directory.shift = end.directory_at - end.directory_offset;

  const std::uint64_t readable = std::min(end.directory_size, kMaxZipDirectoryBytes);
  DirectoryBytes bytes(file, end.directory_at, readable);
  std::uint64_t offset = 0;
  while (offset < end.directory_size) {
    const std::string number = std::to_string(directory.entries.size() + 1);
    if (end.directory_size - offset < kEntrySize) return Broken("central directory cut short");
    if (directory.entries.size() == kMaxZipEntries || readable - offset < kEntrySize) {
      directory.entries_cut = true;
      break;
    }
    const unsigned char* p = bytes.Get(offset, kEntrySize);
    if (p == nullptr) return Broken("the central directory cannot be read");
    if (LoadLe32(p) != kEntrySignature) {
      return Broken("central directory entry " + number + " has no signature");
    }
    const std::size_t name_length = LoadLe16(p + 28);
    const std::size_t extra_length = LoadLe16(p + 30);
    const std::uint64_t length = kEntrySize + name_length + extra_length + LoadLe16(p + 32);
    if (length > end.directory_size - offset) return Broken("central directory cut short");
    if (length > readable - offset) {
      directory.entries_cut = true;
      break;
    }
    p = bytes.Get(offset, static_cast<std::size_t>(length));
    if (p == nullptr) return Broken("the central directory cannot be read");
    ZipEntry entry;
    entry.method = LoadLe16(p + 10);
    entry.compressed_size = LoadLe32(p + 20);
    entry.uncompressed_size = LoadLe32(p + 24);
    entry.local_offset = LoadLe32(p + 42);
    entry.name.assign(reinterpret_cast<const char*>(p + kEntrySize), name_length);
    const bool size_marked = entry.uncompressed_size == kZip64Marker;
    const bool compressed_marked = entry.compressed_size == kZip64Marker;
    const bool offset_marked = entry.local_offset == kZip64Marker;
    if ((size_marked || compressed_marked || offset_marked) &&
        !ReadZip64Extra(p + kEntrySize + name_length, extra_length, size_marked, compressed_marked,
                        offset_marked, entry)) {
      return Broken("entry " + Quoted(entry.name) + " lacks the ZIP64 sizes its directory marks");
    }
    // Every local header and its data lie before the directory.
    if (entry.local_offset > end.directory_offset ||
        end.directory_offset - entry.local_offset < kLocalSize) {
      return Broken("entry " + Quoted(entry.name) +
                    "'s local header lies past the central directory");
    }
    if (entry.compressed_size > end.directory_offset - entry.local_offset - kLocalSize) {
      return Broken("entry " + Quoted(entry.name) +
                    "'s compressed size runs past the central directory");
    }
    directory.entries.push_back(std::move(entry));
    offset += length;
  }
  if (!directory.entries_cut) {
    const std::uint64_t held = directory.entries.size();
    const bool agree = end.entries_16_bits ? held % 0x10000 == end.entries : held == end.entries;
    if (!agree) {
      return Broken("the end record counts " + std::to_string(end.entries) +
                    " entries, the central directory holds " + std::to_string(held));
    }
  }

  // No two entries' local headers and data may share bytes: each starts past the data of the one
  // before it.
  std::vector<const ZipEntry*> by_offset;
  by_offset.reserve(directory.entries.size());
  for (const ZipEntry& entry : directory.entries) by_offset.push_back(&entry);
  std::stable_sort(by_offset.begin(), by_offset.end(), [](const ZipEntry* a, const ZipEntry* b) {
    return a->local_offset < b->local_offset;
  });
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    const ZipEntry& before = *by_offset[i - 1];
    if (by_offset[i]->local_offset - before.local_offset < kLocalSize + before.compressed_size) {
      return Broken("entries " + Quoted(before.name) + " and " + Quoted(by_offset[i]->name) +
                    " overlap");
    }
  }
  directory.archive_start =
      by_offset.empty() ? end.directory_at : by_offset.front()->local_offset + directory.shift;
  return directory;
}

Result<std::uint64_t, Damage> FindZipEnd(InputFile& file) {
  Result<EndRecord, Damage> found = FindEndRecord(file);
  if (!found) return found.Error();
  return found->end;
}

Result<std::string, Damage> ReadZipEntry(InputFile& file, const ZipDirectory& directory,
                                         const ZipEntry& entry, std::size_t limit) {
  const std::uint64_t size = file.Size();
  const std::string name = Quoted(entry.name);
  if (entry.local_offset > size || directory.shift > size - entry.local_offset ||
      size - entry.local_offset - directory.shift < kLocalSize) {
    return Broken("the local header of " + name + " lies past the end of the file");
  }
  const std::uint64_t at = entry.local_offset + directory.shift;
  std::optional<std::string> local = ReadBytes(file, at, kLocalSize);
  if (!local) return Broken("the local header of " + name + " cannot be read");
  const unsigned char* l = Bytes(*local);
  if (LoadLe32(l) != kLocalSignature)
    return Broken("no local header where the directory puts " + name);
  if (LoadLe16(l + 6) & 1) return Broken(name + " is encrypted");
  const std::uint64_t data_at = at + kLocalSize + LoadLe16(l + 26) + LoadLe16(l + 28);
  if (data_at > size || size - data_at < entry.compressed_size) {
    return Broken("the data of " + name + " runs past the end of the file");
  }
  if (entry.uncompressed_size > limit) {
    return Broken(name + " is larger than " + std::to_string(limit) + " bytes");
  }

  if (entry.method == 0) {
    if (entry.compressed_size != entry.uncompressed_size) {
      return Broken("the two sizes of stored " + name + " disagree");
    }
    std::optional<std::string> stored =
        ReadBytes(file, data_at, static_cast<std::size_t>(entry.compressed_size));
    if (!stored) return Broken("the data of " + name + " cannot be read");
    return *std::move(stored);
  }
  if (entry.method != 8) {
    return Broken(name + " is compressed by method " + std::to_string(entry.method) +
                  ", which is not read here");
  }

  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return Broken("zlib cannot start inflating " + name);
  struct End {
    z_stream& stream;
    ~End() { inflateEnd(&stream); }
  } end_stream{stream};
  // The output grows a block at a time, one byte past the limit at most, whatever the directory
  // claims.
  const std::size_t cap = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
  std::string out;
  std::string in;
  std::uint64_t in_left = entry.compressed_size;
  std::uint64_t in_at = data_at;
  for (;;) {
    if (stream.avail_in == 0 && in_left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in_left, kBlock));
      in.resize(n);
      if (file.ReadAt(in_at, in.data(), n) != n) {
        return Broken("the data of " + name + " cannot be read");
      }
      in_at += n;
      in_left -= n;
      stream.next_in = reinterpret_cast<Bytef*>(in.data());
      stream.avail_in = static_cast<uInt>(n);
    }
    if (stream.avail_out == 0) {
      const std::size_t produced = out.size();
      if (produced == cap) {
        return Broken(name + " inflates to more than " + std::to_string(limit) + " bytes");
      }
      out.resize(produced + std::min(kBlock, cap - produced));
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      stream.avail_out = static_cast<uInt>(out.size() - produced);
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && in_left == 0 && stream.avail_out > 0) {
      return Broken("the deflated data of " + name + " ends early");
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      return Broken("the deflated data of " + name + " is damaged" +
                    (stream.msg != nullptr ? std::string(": ") + stream.msg : std::string()));
    }
  }
  out.resize(out.size() - stream.avail_out);
  if (out.size() > limit) {
    return Broken(name + " inflates to more than " + std::to_string(limit) + " bytes");
  }
  if (out.size() != entry.uncompressed_size) {
    return Broken(name + " inflates to " + std::to_string(out.size()) +
                  " bytes, its directory says " + std::to_string(entry.uncompressed_size));
  }
  return out;
}

}  // namespace peruton
