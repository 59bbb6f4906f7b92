// Where the format that begins an arbitrary file ends, and the data after it. A crash, an
// out-of-bounds access or a result that contradicts itself is a finding: an end beyond the file,
// an answer that changes with how much of the start the caller holds, trailing data that does
// not start at the end or reach the file's end, padding that is not zeros, a head that is not the
// file's bytes where it says, or no trailing data though more than zeros follow the end.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/memory_fs.h"
#include "structure/format_end.h"

namespace {

bool Same(const std::optional<peruton::FormatEnd>& a, const std::optional<peruton::FormatEnd>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->end == b->end && std::string_view(a->format) == b->format);
}

bool AllZero(std::string_view bytes) {
  return bytes.find_first_not_of('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const peruton::fuzz::MemoryFileSystem files("/fuzz/input", bytes);
  peruton::Result<std::unique_ptr<peruton::InputFile>> opened = files.Open("/fuzz/input");
  if (!opened) std::abort();
  peruton::InputFile& file = **opened;
  const std::string_view head = bytes.substr(0, 4096);

  const std::optional<peruton::FormatEnd> end = peruton::FindFormatEnd(head, file);
  if (end && (end->format == nullptr || end->end == 0 || end->end > size)) std::abort();
  for (std::size_t held : {std::size_t{0}, std::size_t{7}}) {
    if (!Same(peruton::FindFormatEnd(bytes.substr(0, held), file), end)) std::abort();
  }

  const std::optional<peruton::TrailingData> trailing = peruton::FindTrailingData(head, file);
  if (!trailing) {
    // Every read of memory succeeds: only zeros, or nothing, may follow an end then.
    if (end && !AllZero(bytes.substr(end->end))) std::abort();
    return 0;
  }
  if (!end || trailing->offset != end->end || std::string_view(trailing->format) != end->format) {
    std::abort();
  }
  if (trailing->size == 0 || trailing->size != size - trailing->offset) std::abort();
  if (trailing->head_offset < trailing->offset || trailing->head_offset >= size) std::abort();
  if (trailing->head != bytes.substr(trailing->head_offset, peruton::kTrailingHeadBytes)) {
    std::abort();
  }
  const std::uint64_t padding = trailing->head_offset - trailing->offset;
  if (!AllZero(bytes.substr(trailing->offset, padding))) std::abort();
  // The head starts at the first byte that is not padding, unless padding ran past its limit.
  if (padding < peruton::kMaxPaddingBytes && trailing->head[0] == '\0') std::abort();
  return 0;
}
