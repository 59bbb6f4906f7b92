// Where a format ends: from the closing bytes at the file's end where the format has them and
// they are there, else from a walk over its chunks, segments, blocks or headers.
#include "structure/format_end.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "structure/zip_directory.h"

namespace peruton {

namespace {

using Offset = std::optional<std::uint64_t>;

// Walks and searches read the file in blocks of this size, so that a walk over many small
// chunks costs one read per block rather than one per chunk.
constexpr std::size_t kBlockBytes = 64 * 1024;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// a × b, or kMax when it overflows: no end in a file reaches kMax, so a product that overflows
// fails the checks against the file's size that follow.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > kMax / a ? kMax : a * b;
}
// a + b, or kMax when it overflows.
std::uint64_t Plus(std::uint64_t a, std::uint64_t b) {
  return b > kMax - a ? kMax : a + b;
}

// The file's bytes as a walk asks for them: from the head already read where it holds them, else
// from a block of kBlockBytes read at once. A request for bytes the file does not hold fails; a
// read that falls short fails its request too and is remembered, so that no end is claimed from
// a walk that could not read all it looked at.
class Bytes {
 public:
  Bytes(std::string_view head, InputFile& file)
      : file_(file),
        size_(file.Size()),
        head_(head.substr(0,
                          static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), size_)))) {}

  std::uint64_t size() const { return size_; }
  bool failed() const { return failed_; }

  // The bytes from `at` on that are at hand in one piece: at least one, at most to the end of the
  // head or block holding them. Empty at the file's end or when the read fails.
  std::string_view From(std::uint64_t at) {
    if (at >= size_) return {};
    if (at < head_.size()) return head_.substr(static_cast<std::size_t>(at));
    if (at < block_at_ || at - block_at_ >= block_.size()) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size_ - at));
      block_.resize(n);
      if (file_.ReadAt(at, block_.data(), n) != n) {
        block_.clear();
        failed_ = true;
        return {};
      }
      block_at_ = at;
    }
    return std::string_view(block_).substr(static_cast<std::size_t>(at - block_at_));
  }

  // Copies the n bytes at `at`; false when the file does not hold them all or a read failed.
  bool Copy(std::uint64_t at, void* out, std::size_t n) {
    if (at > size_ || n > size_ - at) return false;
    // A read as long as a block goes straight to the file rather than through the block.
    if (at >= head_.size() && n >= kBlockBytes) {
      if (file_.ReadAt(at, out, n) == n) return true;
      failed_ = true;
      return false;
    }
    auto* to = static_cast<char*>(out);
    while (n > 0) {
      const std::string_view here = From(at);
      if (here.empty()) return false;
      const std::size_t k = std::min(n, here.size());
      std::memcpy(to, here.data(), k);
      to += k;
      at += k;
      n -= k;
    }
    return true;
  }

  bool Byte(std::uint64_t at, std::uint8_t& value) { return Copy(at, &value, 1); }

  // The n-byte (at most 8) unsigned number at `at`, little- or big-endian.
  bool Number(std::uint64_t at, std::size_t n, bool big_endian, std::uint64_t& value) {
    unsigned char p[8];
    if (n > sizeof p || !Copy(at, p, n)) return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      value |= std::uint64_t{p[big_endian ? n - 1 - i : i]} << (8 * i);
    }
    return true;
  }
  bool Le(std::uint64_t at, std::size_t n, std::uint64_t& value) {
    return Number(at, n, false, value);
  }
  bool Be(std::uint64_t at, std::size_t n, std::uint64_t& value) {
    return Number(at, n, true, value);
  }

  // True when the bytes at `at` are `text`.
  bool Holds(std::uint64_t at, std::string_view text) {
    char p[16];
    return text.size() <= sizeof p && Copy(at, p, text.size()) &&
           std::string_view(p, text.size()) == text;
  }

 private:
  InputFile& file_;
  std::uint64_t size_;
  std::string_view head_;
  std::string block_;
  std::uint64_t block_at_ = 0;
  bool failed_ = false;
};

// The n-byte unsigned number at `at` of `bytes`, when they hold it.
bool NumberIn(std::string_view bytes, std::uint64_t at, std::size_t n, bool big_endian,
              std::uint64_t& value) {
  if (at > bytes.size() || n > bytes.size() - at) return false;
  value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(at) + i]);
    value |= std::uint64_t{byte} << (8 * (big_endian ? n - 1 - i : i));
  }
  return true;
}

// ---- PNG: chunks of length, type, data and CRC from offset 8 up to IEND.

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kPngIend("\0\0\0\0IEND\xae\x42\x60\x82", 12);

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Offset PngEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  if (size >= kPngSignature.size() + 2 * kPngIend.size() &&
      bytes.Holds(size - kPngIend.size(), kPngIend)) {
    return size;
  }
  for (std::uint64_t at = kPngSignature.size();;) {
    std::uint64_t length = 0;
    char type[4];
    if (!bytes.Be(at, 4, length) || !bytes.Copy(at + 4, type, 4)) return std::nullopt;
    const std::string_view name(type, 4);
    // Lengths stay below 2^31 and types are four ASCII letters; the image header comes first.
    if (length > 0x7fffffff || !std::all_of(type, type + 4, IsAsciiLetter) ||
        (at == kPngSignature.size() && name != "IHDR")) {
      return std::nullopt;
    }
    const std::uint64_t next = at + 12 + length;
    if (next > size) return std::nullopt;
    if (name == "IEND") return next;
    at = next;
  }
}

// ---- JPEG: marker segments from SOI, the entropy-coded data after each SOS, up to EOI.

// Where the entropy-coded data that starts at `at` ends: at the first 0xFF that is followed by
// neither a stuffed zero nor a restart marker (RSTn) nor fill (another 0xFF).
Offset EntropyCodedEnd(Bytes& bytes, std::uint64_t at) {
  for (;;) {
    const std::string_view here = bytes.From(at);
    if (here.empty()) return std::nullopt;
    const void* ff = std::memchr(here.data(), 0xff, here.size());
    if (!ff) {
      at += here.size();
      continue;
    }
    at += static_cast<std::uint64_t>(static_cast<const char*>(ff) - here.data());
    std::uint8_t next = 0;
    if (!bytes.Byte(at + 1, next)) return std::nullopt;
    if (next == 0xff) {
      at += 1;
    } else if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
      at += 2;
    } else {
      return at;
    }
  }
}

// The end of the further images that the multi-picture segment (APP2 "MPF") whose data spans
// [data_at, data_at + length) lists: a camera's second image or a gain map stored after the
// first image's EOI belongs to the file. 0 for an APP2 segment of another kind; none when the
// list contradicts itself or the file.
Offset MultiPictureEnd(Bytes& bytes, std::uint64_t data_at, std::size_t length) {
  std::string segment(length, '\0');
  if (!bytes.Copy(data_at, segment.data(), length)) return std::nullopt;
  if (!std::string_view(segment).starts_with(std::string_view("MPF\0", 4))) return 0;
  // The offsets of the images count from the TIFF header that follows "MPF\0".
  const std::uint64_t tiff_at = data_at + 4;
  const std::string_view tiff = std::string_view(segment).substr(4);
  bool big = false;
  if (tiff.starts_with(std::string_view("MM\0*", 4))) {
    big = true;
  } else if (!tiff.starts_with(std::string_view("II*\0", 4))) {
    return std::nullopt;
  }
  std::uint64_t ifd = 0, count = 0;
  if (!NumberIn(tiff, 4, 4, big, ifd) || !NumberIn(tiff, ifd, 2, big, count)) return std::nullopt;
  std::uint64_t end = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = ifd + 2 + 12 * i;
    std::uint64_t tag = 0, list_bytes = 0, list = 0;
    if (!NumberIn(tiff, entry, 2, big, tag) || !NumberIn(tiff, entry + 4, 4, big, list_bytes) ||
        !NumberIn(tiff, entry + 8, 4, big, list)) {
      return std::nullopt;
    }
    if (tag != 0xb002) continue;  // MPEntry: 16 bytes per image
    if (list_bytes % 16 != 0 || list_bytes > tiff.size()) return std::nullopt;
    // The first entry is the image this segment is in; the others follow its EOI.
    for (std::uint64_t image = 1; image < list_bytes / 16; ++image) {
      std::uint64_t image_size = 0, image_offset = 0;
      if (!NumberIn(tiff, list + 16 * image + 4, 4, big, image_size) ||
          !NumberIn(tiff, list + 16 * image + 8, 4, big, image_offset)) {
        return std::nullopt;
      }
      const std::uint64_t image_at = tiff_at + image_offset;
      if (image_size == 0 || !bytes.Holds(image_at, "\xff\xd8") ||
          image_size > bytes.size() - image_at) {
        return std::nullopt;
      }
      end = std::max(end, image_at + image_size);
    }
  }
  return end;
}

Offset JpegEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  if (size >= 4 && bytes.Holds(size - 2, "\xff\xd9")) return size;
  std::uint64_t further_images_end = 0;
  for (std::uint64_t at = 2;;) {
    std::uint8_t marker = 0;
    if (!bytes.Byte(at, marker) || marker != 0xff) return std::nullopt;
    // Any number of 0xFF may fill the space before a marker.
    while (marker == 0xff) {
      if (!bytes.Byte(++at, marker)) return std::nullopt;
    }
    ++at;
    if (marker == 0xd9) {  // EOI
      if (further_images_end > at) return further_images_end;
      return at;
    }
    // A stuffed zero, TEM and restart markers belong inside a scan's data, a second SOI nowhere.
    if (marker == 0x00 || marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7)) {
      return std::nullopt;
    }
    std::uint64_t length = 0;
    if (!bytes.Be(at, 2, length) || length < 2 || length > size - at) return std::nullopt;
    if (marker == 0xe2) {  // APP2
      const Offset images = MultiPictureEnd(bytes, at + 2, static_cast<std::size_t>(length - 2));
      if (!images) return std::nullopt;
      further_images_end = std::max(further_images_end, *images);
    }
    at += length;
    if (marker == 0xda) {  // SOS: the scan's data follows its header
      const Offset scan_end = EntropyCodedEnd(bytes, at);
      if (!scan_end) return std::nullopt;
      at = *scan_end;
    }
  }
}

// ---- GIF: header, logical screen descriptor and color table, then extensions and images with
// their sub-blocks up to the trailer.

// The size of the color table that the flags byte `flags` announces.
std::uint64_t GifColorTable(std::uint8_t flags) {
  return (flags & 0x80) != 0 ? std::uint64_t{3} << ((flags & 7) + 1) : 0;
}

Offset GifEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  // Every extension and image ends with an empty sub-block, so a whole file ends in 00 3B.
  if (size >= 15 && bytes.Holds(size - 2, std::string_view("\0\x3b", 2))) return size;
  std::uint8_t flags = 0;
  if (!bytes.Byte(10, flags)) return std::nullopt;
  for (std::uint64_t at = 13 + GifColorTable(flags);;) {
    std::uint8_t introducer = 0;
    if (!bytes.Byte(at, introducer)) return std::nullopt;
    if (introducer == 0x3b) return at + 1;
    if (introducer == 0x21) {  // extension: label, then sub-blocks
      at += 2;
    } else if (introducer == 0x2c) {  // image: descriptor, color table, LZW code size, sub-blocks
      if (!bytes.Byte(at + 9, flags)) return std::nullopt;
      at += 10 + GifColorTable(flags) + 1;
    } else {
      return std::nullopt;
    }
    for (std::uint8_t length = 1; length != 0; at += length) {
      if (!bytes.Byte(at++, length)) return std::nullopt;
    }
  }
}

// ---- BMP: the file-size field where the pixel data agrees with it, else the pixel data's end.

Offset BmpEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  std::uint64_t file_size = 0, bits_at = 0, header = 0;
  if (!bytes.Le(2, 4, file_size) || !bytes.Le(10, 4, bits_at) || !bytes.Le(14, 4, header)) {
    return std::nullopt;
  }
  // The header sizes of Windows (12, 40, 52, 56, 108, 124) and OS/2 2.x (16, 64).
  std::uint64_t width = 0, height = 0, planes = 0, bit_count = 0, compression = 0, image_size = 0;
  if (header == 12) {
    if (!bytes.Le(18, 2, width) || !bytes.Le(20, 2, height) || !bytes.Le(22, 2, planes) ||
        !bytes.Le(24, 2, bit_count)) {
      return std::nullopt;
    }
  } else if (header == 16 || header == 40 || header == 52 || header == 56 || header == 64 ||
             header == 108 || header == 124) {
    std::uint64_t raw_height = 0;
    if (!bytes.Le(18, 4, width) || !bytes.Le(22, 4, raw_height) || !bytes.Le(26, 2, planes) ||
        !bytes.Le(28, 2, bit_count) ||
        (header > 16 && (!bytes.Le(30, 4, compression) || !bytes.Le(34, 4, image_size)))) {
      return std::nullopt;
    }
    // Signed: a negative height stores the rows top-down.
    if (width >= 0x80000000u || raw_height == 0x80000000u) return std::nullopt;
    height = raw_height >= 0x80000000u ? 0x100000000u - raw_height : raw_height;
  } else {
    return std::nullopt;
  }
  const bool known_depth = bit_count == 1 || bit_count == 2 || bit_count == 4 || bit_count == 8 ||
                           bit_count == 16 || bit_count == 24 || bit_count == 32;
  if (planes != 1 || !known_depth || width == 0 || height == 0 || bits_at < 14 + header ||
      bits_at > size) {
    return std::nullopt;
  }
  // Uncompressed rows are padded to 4 bytes; bit fields (3, and 6 with alpha) store them so too,
  // except in OS/2 headers, where 3 is Huffman coding.
  const bool os2 = header == 16 || header == 64;
  const bool rows = compression == 0 || (!os2 && (compression == 3 || compression == 6));
  std::uint64_t pixels = image_size;
  if (rows) {
    const std::uint64_t row = (Times(width, bit_count) + 31) / 32 * 4;
    pixels = std::max(Times(row, height), image_size);
    // A stated image size beyond the file is not trusted over the rows' own size.
    if (Plus(bits_at, pixels) > size) pixels = Times(row, height);
  }
  if (pixels == 0) return std::nullopt;
  std::uint64_t data_end = Plus(bits_at, pixels);
  // A version 5 header may place an ICC profile after the pixels (bV5CSType 'MBED').
  std::uint64_t color_space = 0, profile_at = 0, profile_size = 0;
  if (header == 124 && bytes.Le(70, 4, color_space) && color_space == 0x4d424544) {
    if (!bytes.Le(126, 4, profile_at) || !bytes.Le(130, 4, profile_size)) return std::nullopt;
    data_end = std::max(data_end, Plus(14 + profile_at, profile_size));
  }
  // The size field is often wrong, 0 or short, in files real programs wrote: it counts only where
  // it covers the data and stays within the file.
  if (file_size >= data_end && file_size <= size) return file_size;
  if (file_size > size) return std::nullopt;
  return data_end;
}

// ---- RIFF: 8 bytes and the chunk's size, padded to even; an OpenDML AVI goes on in further
// RIFF 'AVIX' chunks.

Offset RiffEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  for (std::uint64_t at = 0;;) {
    std::uint64_t length = 0;
    // A writer that streams leaves 0 or 0xFFFFFFFF until it is done, or a size it never reached.
    if (!bytes.Le(at + 4, 4, length) || length < 4 || length == 0xffffffff ||
        length > size - at - 8) {
      return std::nullopt;
    }
    std::uint64_t end = at + 8 + length;
    // The pad byte after an odd size, unless the file ends right before it.
    if (length % 2 != 0 && end < size) ++end;
    const bool avi = bytes.Holds(at + 8, "AVI ") || bytes.Holds(at + 8, "AVIX");
    if (!avi || !bytes.Holds(end, "RIFF") || !bytes.Holds(end + 8, "AVIX")) return end;
    at = end;
  }
}

// ---- ZIP: the end record and its comment, as the directory reader found them.

Offset ZipEnd(InputFile& file) {
  const Result<std::uint64_t, Damage> end = FindZipEnd(file);
  if (!end) return std::nullopt;
  return *end;
}

// ---- PDF: the last %%EOF and the blank space after it; incremental updates before it belong to
// the file.

bool IsPdfSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// Just past the %%EOF at `at` and the end of line, blank lines and NUL padding that follow it:
// writers leave these after the marker, and a reader takes them as the document's.
std::uint64_t PdfTailEnd(Bytes& bytes, std::uint64_t at) {
  at += 5;
  for (std::uint8_t c = 0; bytes.Byte(at, c) && IsPdfSpace(static_cast<char>(c));) ++at;
  return at;
}

constexpr std::string_view kPdfEof = "%%EOF";

Offset PdfEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(1024, size)), '\0');
  std::uint64_t block_at = size - block.size();
  if (!bytes.Copy(block_at, block.data(), block.size())) return std::nullopt;
  std::size_t found = block.rfind(kPdfEof);
  if (found != std::string::npos) {
    const std::string_view rest = std::string_view(block).substr(found + kPdfEof.size());
    if (std::all_of(rest.begin(), rest.end(), IsPdfSpace)) return size;
    return PdfTailEnd(bytes, block_at + found);
  }
  // Not in the last KiB: something follows the document, or it has no %%EOF. Blocks further back
  // overlap the ones after them by the marker's length less one, so no marker is cut in two.
  while (block_at > 0) {
    const std::uint64_t block_end = block_at + kPdfEof.size() - 1;
    block_at = block_end > kBlockBytes ? block_end - kBlockBytes : 0;
    block.resize(static_cast<std::size_t>(block_end - block_at));
    if (!bytes.Copy(block_at, block.data(), block.size())) return std::nullopt;
    found = block.rfind(kPdfEof);
    if (found != std::string::npos) return PdfTailEnd(bytes, block_at + found);
  }
  return std::nullopt;
}

// ---- PE: the furthest of the sections' raw data, the certificate table, the debug data and the
// COFF symbol table with its string table.

Offset PeEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  std::uint64_t pe = 0;
  if (!bytes.Le(0x3c, 4, pe) || !bytes.Holds(pe, std::string_view("PE\0\0", 4))) {
    return std::nullopt;
  }
  const std::uint64_t coff = pe + 4;
  std::uint64_t sections = 0, symbols_at = 0, symbols = 0, optional_size = 0, magic = 0;
  if (!bytes.Le(coff + 2, 2, sections) || !bytes.Le(coff + 8, 4, symbols_at) ||
      !bytes.Le(coff + 12, 4, symbols) || !bytes.Le(coff + 16, 2, optional_size) ||
      !bytes.Le(coff + 20, 2, magic)) {
    return std::nullopt;
  }
  const std::uint64_t optional = coff + 20;
  // PE32 and PE32+ differ here only in where the data directories start.
  std::uint64_t directories = 0;
  if (magic == 0x10b) {
    directories = 96;
  } else if (magic == 0x20b) {
    directories = 112;
  } else {
    return std::nullopt;
  }
  std::uint64_t headers_size = 0, directory_count = 0;
  if (optional_size < directories || !bytes.Le(optional + 60, 4, headers_size) ||
      !bytes.Le(optional + directories - 4, 4, directory_count)) {
    return std::nullopt;
  }
  directory_count = std::min(directory_count, (optional_size - directories) / 8);
  const std::uint64_t table = optional + optional_size;
  std::uint64_t end = std::max(table + 40 * sections, headers_size);
  if (end > size) return std::nullopt;

  struct Section {
    std::uint64_t address, virtual_size, raw_at, raw_size;
  };
  std::vector<Section> raw;
  for (std::uint64_t i = 0; i < sections; ++i) {
    Section s{};
    const std::uint64_t at = table + 40 * i;
    if (!bytes.Le(at + 8, 4, s.virtual_size) || !bytes.Le(at + 12, 4, s.address) ||
        !bytes.Le(at + 16, 4, s.raw_size) || !bytes.Le(at + 20, 4, s.raw_at)) {
      return std::nullopt;
    }
    if (s.raw_size == 0) continue;  // uninitialised data: nothing in the file
    end = std::max(end, s.raw_at + s.raw_size);
    raw.push_back(s);
  }
  std::uint64_t certificates_at = 0, certificates_size = 0;
  if (directory_count > 4 && (!bytes.Le(optional + directories + 32, 4, certificates_at) ||
                              !bytes.Le(optional + directories + 36, 4, certificates_size))) {
    return std::nullopt;
  }
  // The certificate table's address is a file offset, not an address in memory.
  if (certificates_size != 0) end = std::max(end, certificates_at + certificates_size);
  // Debug data a linker kept outside the sections: each entry gives its own file offset.
  std::uint64_t debug_address = 0, debug_size = 0;
  if (directory_count > 6 && bytes.Le(optional + directories + 48, 4, debug_address) &&
      bytes.Le(optional + directories + 52, 4, debug_size) && debug_size != 0) {
    for (const Section& s : raw) {
      const std::uint64_t span = std::max(s.virtual_size, s.raw_size);
      if (debug_address < s.address || debug_address - s.address >= span) continue;
      const std::uint64_t at = s.raw_at + (debug_address - s.address);
      const std::uint64_t entries = std::min<std::uint64_t>(debug_size / 28, 64);
      for (std::uint64_t i = 0; i < entries; ++i) {
        std::uint64_t data_size = 0, data_at = 0;
        if (!bytes.Le(at + 28 * i + 16, 4, data_size) || !bytes.Le(at + 28 * i + 24, 4, data_at)) {
          return std::nullopt;
        }
        if (data_size != 0 && data_at != 0) end = std::max(end, data_at + data_size);
      }
      break;
    }
  }
  // The COFF symbol table, 18 bytes a symbol, is followed by its string table, whose first four
  // bytes give its size, the four included.
  if (symbols_at != 0) {
    const std::uint64_t strings_at = symbols_at + 18 * symbols;
    std::uint64_t strings_size = 0;
    if (!bytes.Le(strings_at, 4, strings_size)) return std::nullopt;
    end = std::max(end, strings_at + std::max<std::uint64_t>(strings_size, 4));
  }
  return end;
}

// ---- ELF: the furthest of the header tables, the segments and, where these stop short of the
// file's end, the sections; then a kernel module's signature, which the kernel's sign-file
// appends after all of these: the signature, its signer and key id, a 12-byte description
// (algorithm, hash, id type, signer length, key id length, 3 bytes of padding, the signature's
// length big-endian) and the marker "~Module signature appended~\n".

constexpr std::string_view kModuleSignatureMarker = "~Module signature appended~\n";

// `end`, or the file's size where the module signature that closes the file begins there.
std::uint64_t WithModuleSignature(Bytes& bytes, std::uint64_t end) {
  const std::uint64_t size = bytes.size();
  const std::uint64_t described = 12 + kModuleSignatureMarker.size();
  if (size - end < described) return end;
  char tail[12 + kModuleSignatureMarker.size()];
  if (!bytes.Copy(size - described, tail, sizeof tail) ||
      std::string_view(tail + 12, kModuleSignatureMarker.size()) != kModuleSignatureMarker) {
    return end;
  }
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(tail[i]));
  };
  const std::uint64_t signed_bytes =
      byte(3) + byte(4) + (byte(8) << 24 | byte(9) << 16 | byte(10) << 8 | byte(11));
  return Plus(end, Plus(signed_bytes, described)) == size ? size : end;
}

Offset ElfEnd(Bytes& bytes) {
  const std::uint64_t size = bytes.size();
  std::uint8_t elf_class = 0, encoding = 0;
  if (!bytes.Byte(4, elf_class) || !bytes.Byte(5, encoding) || (elf_class != 1 && elf_class != 2) ||
      (encoding != 1 && encoding != 2)) {
    return std::nullopt;
  }
  const bool wide = elf_class == 2;
  const bool big = encoding == 2;
  const std::size_t word = wide ? 8 : 4;
  auto number = [&](std::uint64_t at, std::size_t n, std::uint64_t& value) {
    return bytes.Number(at, n, big, value);
  };
  // Field places in the file header, the program headers and the section headers.
  const std::uint64_t header_size = wide ? 64 : 52;
  const std::uint64_t phoff_at = wide ? 32 : 28, shoff_at = phoff_at + word;
  const std::uint64_t sizes_at = shoff_at + word + 4;  // e_ehsize, then the counts and sizes
  const std::uint64_t min_ph = wide ? 56 : 32, min_sh = wide ? 64 : 40;
  const std::uint64_t p_offset = wide ? 8 : 4, p_filesz = wide ? 32 : 16;
  const std::uint64_t sh_offset = wide ? 24 : 16, sh_size = wide ? 32 : 20;
  const std::uint64_t sh_info = wide ? 44 : 28;

  std::uint64_t phoff = 0, shoff = 0, ehsize = 0, phentsize = 0, phnum = 0, shentsize = 0,
                shnum = 0;
  if (!number(phoff_at, word, phoff) || !number(shoff_at, word, shoff) ||
      !number(sizes_at, 2, ehsize) || !number(sizes_at + 2, 2, phentsize) ||
      !number(sizes_at + 4, 2, phnum) || !number(sizes_at + 6, 2, shentsize) ||
      !number(sizes_at + 8, 2, shnum)) {
    return std::nullopt;
  }
  if (shoff != 0) {
    if (shentsize < min_sh) return std::nullopt;
    // Counts that do not fit the header's fields are kept in section 0: the section count
    // (e_shnum 0) in its sh_size, the program header count (e_phnum 0xFFFF) in its sh_info.
    if (shnum == 0 && !number(Plus(shoff, sh_size), word, shnum)) return std::nullopt;
    if (phnum == 0xffff && !number(Plus(shoff, sh_info), 4, phnum)) return std::nullopt;
  } else if (shnum != 0 || phnum == 0xffff) {
    return std::nullopt;
  }
  if (phnum != 0 && phentsize < min_ph) return std::nullopt;
  const std::uint64_t ph_end = Plus(phoff, Times(phnum, phentsize));
  const std::uint64_t sh_end = Plus(shoff, Times(shnum, shentsize));
  if (ph_end > size || sh_end > size) return std::nullopt;
  std::uint64_t end = std::max({header_size, ehsize, ph_end, sh_end});

  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t at = phoff + i * phentsize;
    std::uint64_t type = 0, offset = 0, file_size = 0;
    if (!number(at, 4, type) || !number(at + p_offset, word, offset) ||
        !number(at + p_filesz, word, file_size)) {
      return std::nullopt;
    }
    if (type == 0) continue;  // PT_NULL: unused
    const std::uint64_t segment_end = Plus(offset, file_size);
    if (segment_end > size) return std::nullopt;
    end = std::max(end, segment_end);
  }
  if (end >= size) return end;
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const std::uint64_t at = shoff + i * shentsize;
    std::uint64_t type = 0, offset = 0, section_size = 0;
    if (!number(at + 4, 4, type) || !number(at + sh_offset, word, offset) ||
        !number(at + sh_size, word, section_size)) {
      return std::nullopt;
    }
    // SHT_NULL and SHT_NOBITS take no room in the file, nor does an empty section.
    if (type == 0 || type == 8 || section_size == 0) continue;
    const std::uint64_t section_end = Plus(offset, section_size);
    if (section_end > size) return std::nullopt;
    end = std::max(end, section_end);
  }
  return WithModuleSignature(bytes, end);
}

}  // namespace

std::optional<FormatEnd> FindFormatEnd(std::string_view head, InputFile& file) {
  Bytes bytes(head, file);
  char start[8] = {};
  const auto known = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof start, bytes.size()));
  if (!bytes.Copy(0, start, known)) return std::nullopt;
  const std::string_view magic(start, known);
  const char* format = nullptr;
  Offset end;
  if (magic.starts_with(kPngSignature)) {
    format = "PNG";
    end = PngEnd(bytes);
  } else if (magic.starts_with("\xff\xd8\xff")) {
    format = "JPEG";
    end = JpegEnd(bytes);
  } else if (magic.starts_with("GIF87a") || magic.starts_with("GIF89a")) {
    format = "GIF";
    end = GifEnd(bytes);
  } else if (magic.starts_with("BM")) {
    format = "BMP";
    end = BmpEnd(bytes);
  } else if (magic.starts_with("RIFF")) {
    format = "RIFF";
    end = RiffEnd(bytes);
  } else if (magic.starts_with("PK\3\4") || magic.starts_with("PK\5\6")) {
    format = "ZIP";
    end = ZipEnd(file);
  } else if (magic.starts_with("%PDF-")) {
    format = "PDF";
    end = PdfEnd(bytes);
  } else if (magic.starts_with("MZ")) {
    format = "PE";
    end = PeEnd(bytes);
  } else if (magic.starts_with("\177ELF")) {
    format = "ELF";
    end = ElfEnd(bytes);
  }
  // An end beyond the file would claim bytes that are not there: the structure is not to be
  // trusted then.
  if (!end || bytes.failed() || *end == 0 || *end > bytes.size()) return std::nullopt;
  return FormatEnd{format, *end};
}

std::optional<TrailingData> FindTrailingData(std::string_view head, InputFile& file) {
  const std::optional<FormatEnd> format_end = FindFormatEnd(head, file);
  const std::uint64_t size = file.Size();
  if (!format_end || format_end->end >= size) return std::nullopt;
  // Zero padding is passed over up to kMaxPaddingBytes.
  const std::uint64_t padding_end =
      format_end->end + std::min(kMaxPaddingBytes, size - format_end->end);
  std::uint64_t at = format_end->end;
  std::string block;
  while (at < padding_end) {
    block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, padding_end - at)));
    if (file.ReadAt(at, block.data(), block.size()) != block.size()) return std::nullopt;
    const std::size_t data = block.find_first_not_of('\0');
    if (data != std::string::npos) {
      at += data;
      break;
    }
    at += block.size();
  }
  if (at == size) return std::nullopt;
  TrailingData trailing;
  trailing.format = format_end->format;
  trailing.offset = format_end->end;
  trailing.size = size - format_end->end;
  trailing.head_offset = at;
  trailing.head.resize(
      static_cast<std::size_t>(std::min<std::uint64_t>(kTrailingHeadBytes, size - at)));
  if (file.ReadAt(at, trailing.head.data(), trailing.head.size()) != trailing.head.size()) {
    return std::nullopt;
  }
  return trailing;
}

}  // namespace peruton
