// Text files loaded as lines, bytes as they stand: the codec catalogue's line rules and the
// bound on what a catalogue file may cost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/result.h"

namespace peruton {

// The largest catalogue file that is loaded. Real catalogues hold a few thousand lines, some
// hundred KiB at most; 4 MiB leaves them ample room while a hostile file costs at most some tens
// of MiB once indexed, and every offset into it fits 32 bits.
inline constexpr std::uint64_t kMaxCatalogueBytes = std::uint64_t{4} << 20;

// The text of a catalogue file of `size` bytes refused for its size.
std::string CatalogueTooLargeText(std::uint64_t size);

// Calls `line(start, length)` for each line of `text` in order, by these rules: a line ends at
// CR LF, LF or CR; a NUL byte ends the text and nothing after it counts; an empty line is a line;
// a last line without a line break still counts, while a line break at the very end adds no
// empty line. Returns the length of the text up to its NUL.
std::size_t ForEachTextLine(std::string_view text,
                            const std::function<void(std::size_t, std::size_t)>& line);

// The lines of `text` by the rules of ForEachTextLine, bytes unconverted; lines shorter than
// `shortest` bytes are left out.
std::vector<std::string> SplitTextLines(std::string_view text, std::size_t shortest = 0);

// The whole file at `path`, read through `files`; or the error: the open error text when it
// cannot be opened, CatalogueTooLargeText when it is larger than kMaxCatalogueBytes (nothing is
// read then), kReadErrorText when it cannot be read in full.
Result<std::string> ReadCatalogueText(const FileSystem& files, const std::string& path);

// ReadCatalogueText split by SplitTextLines.
Result<std::vector<std::string>> ReadTextLines(const FileSystem& files, const std::string& path,
                                               std::size_t shortest = 0);

}  // namespace peruton
