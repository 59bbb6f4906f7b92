// Where the format that begins a file ends, found from its own structure, so that bytes after
// that end can be reported: a PNG's IEND, a JPEG's EOI, a GIF's trailer, the sizes of a BMP or a
// RIFF file, a ZIP's end record and comment, a PDF's last %%EOF and the blank space after it, the
// sections and certificate table of a Windows program, the sections and segments of an ELF file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace peruton {

struct FormatEnd {
  const char* format;     // "PNG", "JPEG", "GIF", "BMP", "RIFF", "ZIP", "PDF", "PE", "ELF"
  std::uint64_t end = 0;  // the offset just past the format's last byte
};

// The end of the format `head` (the file's first bytes) begins, read from `file` where the head
// does not hold it; none when the file begins with none of these formats, or when its structure
// does not say its end surely (damaged, or a size field that cannot be trusted). Reads only what
// it must: the tail where a format's last bytes close it, the structure from the start where
// they do not, in blocks of 64 KiB. An end is never beyond file.Size(); any read that falls short
// gives none.
//
// Where the closing bytes are at the file's end (PNG's IEND chunk, JPEG's EOI, GIF's last empty
// sub-block and trailer, whitespace after a PDF's %%EOF) the file is taken as ending there
// without a walk: data appended that itself ends in the same bytes is not seen.
// A JPEG's end takes in the further images its multi-picture segment (APP2 "MPF") lists after
// the first image's EOI. A ZIP's end is ReadZipDirectory's `end`: found only while the end record
// is within its search at the file's end.
std::optional<FormatEnd> FindFormatEnd(std::string_view head, InputFile& file);

// Zero bytes after a format's end are padding (a JPEG filled out to a block, a sector-aligned
// copy), not data: they are read and passed over up to this many bytes.
inline constexpr std::uint64_t kMaxPaddingBytes = 16u << 20;
// The first bytes of trailing data kept for its content type.
inline constexpr std::size_t kTrailingHeadBytes = 4096;

struct TrailingData {
  const char* format;        // the format that ends before it, as FormatEnd names it
  std::uint64_t offset = 0;  // where it starts: the format's end, zero padding included
  std::uint64_t size = 0;    // up to the file's end: offset + size is the file's size
  // Its first bytes, at most kTrailingHeadBytes, taken from head_offset: past the zero padding
  // after the format's end, so that they tell the data's kind. Where more than kMaxPaddingBytes
  // of zeros follow the end they are not passed over further: head_offset is then offset +
  // kMaxPaddingBytes.
  std::string head;
  std::uint64_t head_offset = 0;  // in [offset, offset + size)
};

// The data after the end of the format `head` begins: none when there is no such format, no
// sure end, nothing after it, or only zero padding. A read that fails gives none as well: nothing
// is claimed of bytes that could not be read.
std::optional<TrailingData> FindTrailingData(std::string_view head, InputFile& file);

}  // namespace peruton
