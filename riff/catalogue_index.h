// The codec catalogue's two lookups, indexed once when a catalogue is loaded: each lookup is then
// a binary search, whatever the number or the length of the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peruton {

// The FourCC catalogue: the file's text and, for every four bytes that some line holds, the first
// line that holds them, compared with ASCII letters upper-cased.
class FourCCIndex {
 public:
  FourCCIndex() = default;
  // Indexes the lines of `text` (ForEachTextLine). A text longer than kMaxCatalogueBytes raises
  // std::length_error. Costs some 9 bytes for each byte of text while it is built.
  explicit FourCCIndex(std::string text);

  // The first line, in file order, whose upper-cased bytes hold `code` anywhere. `code` is four
  // bytes, upper-cased by the caller; a code of any other length finds nothing, as does one with
  // a NUL or a line break, which no line holds.
  std::optional<std::string_view> FirstLineWith(std::string_view code) const;

  // The lines as loaded, empty ones included.
  std::vector<std::string> Lines() const;

 private:
  struct Line {
    std::uint32_t start;
    std::uint32_t length;
  };
  std::string text_;
  std::vector<Line> lines_;           // the lines of four bytes or more, in file order
  std::vector<std::uint64_t> grams_;  // four upper-cased bytes << 32 | index into lines_, sorted,
                                      // the first line of each four bytes only
};

// The installed-driver list as the set of driver keys its lines hold: "VIDC." or "MSACM." and the
// four bytes after it, found anywhere in a line upper-cased.
class DriverKeyIndex {
 public:
  DriverKeyIndex() = default;
  explicit DriverKeyIndex(const std::vector<std::string>& lines);

  // True when some line, upper-cased, holds `key`: "VIDC." or "MSACM." and four bytes. A key of
  // another form is not a driver key and is never held.
  bool Holds(std::string_view key) const;

 private:
  std::vector<std::uint64_t> keys_;  // prefix number << 32 | the four bytes, sorted, each once
};

// The shortest line that can hold a driver key: "VIDC." and four bytes.
inline constexpr std::size_t kShortestDriverLine = 9;

}  // namespace peruton
