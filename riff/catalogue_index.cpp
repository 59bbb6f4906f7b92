// Indexes of the codec catalogue, built once per load.
#include "riff/catalogue_index.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"
#include "riff/text_lines.h"

namespace peruton {
namespace {

unsigned char UpperByte(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// Four bytes as one number, first byte highest, so numbers sort as the bytes do.
std::uint32_t Gram(std::string_view four) {
  std::uint32_t gram = 0;
  for (char c : four) gram = gram << 8 | static_cast<unsigned char>(c);
  return gram;
}

constexpr std::string_view kDriverPrefixes[] = {"VIDC.", "MSACM."};

// Sorts `entries` and keeps the first of each run with the same upper 32 bits: with the lower
// bits an order of arrival, that is the earliest one.
void SortKeepingFirst(std::vector<std::uint64_t>& entries) {
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](std::uint64_t a, std::uint64_t b) { return a >> 32 == b >> 32; }),
                entries.end());
  entries.shrink_to_fit();
}

}  // namespace

FourCCIndex::FourCCIndex(std::string text) : text_(std::move(text)) {
  if (text_.size() > kMaxCatalogueBytes) throw std::length_error("codec catalogue too large");
  // Counted first, so that each vector is allocated once at its final size: a growing vector
  // would hold two copies at once.
  std::size_t lines = 0;
  std::size_t windows = 0;
  text_.resize(ForEachTextLine(text_, [&](std::size_t, std::size_t length) {
    if (length < 4) return;
    ++lines;
    windows += length - 3;
  }));
  lines_.reserve(lines);
  ForEachTextLine(text_, [&](std::size_t start, std::size_t length) {
    if (length < 4) return;
    lines_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
  });
  grams_.reserve(windows);
  for (std::uint32_t i = 0; i < lines_.size(); ++i) {
    const char* bytes = text_.data() + lines_[i].start;
    std::uint32_t gram = 0;
    for (std::uint32_t k = 0; k < lines_[i].length; ++k) {
      gram = gram << 8 | UpperByte(bytes[k]);
      if (k >= 3) grams_.push_back(std::uint64_t{gram} << 32 | i);
    }
  }
  SortKeepingFirst(grams_);
}

std::optional<std::string_view> FourCCIndex::FirstLineWith(std::string_view code) const {
  if (code.size() != 4) return std::nullopt;
  const std::uint64_t key = std::uint64_t{Gram(code)} << 32;
  auto it = std::lower_bound(grams_.begin(), grams_.end(), key);
  if (it == grams_.end() || *it >> 32 != key >> 32) return std::nullopt;
  const Line& line = lines_[static_cast<std::uint32_t>(*it)];
  return std::string_view(text_).substr(line.start, line.length);
}

std::vector<std::string> FourCCIndex::Lines() const {
  return SplitTextLines(text_);
}

DriverKeyIndex::DriverKeyIndex(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() < kShortestDriverLine) continue;
    const std::string upper = UpperAscii(line);
    for (std::uint64_t number = 0; number < std::size(kDriverPrefixes); ++number) {
      const std::string_view prefix = kDriverPrefixes[number];
      for (std::size_t at = upper.find(prefix); at != std::string::npos;
           at = upper.find(prefix, at + 1)) {
        if (upper.size() - at < prefix.size() + 4) break;
        keys_.push_back(number << 32 | Gram(std::string_view(upper).substr(at + prefix.size(), 4)));
      }
    }
  }
  std::sort(keys_.begin(), keys_.end());
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
  keys_.shrink_to_fit();
}

bool DriverKeyIndex::Holds(std::string_view key) const {
  for (std::uint64_t number = 0; number < std::size(kDriverPrefixes); ++number) {
    const std::string_view prefix = kDriverPrefixes[number];
    if (key.size() != prefix.size() + 4 || key.substr(0, prefix.size()) != prefix) continue;
    return std::binary_search(keys_.begin(), keys_.end(),
                              number << 32 | Gram(key.substr(prefix.size())));
  }
  return false;
}

}  // namespace peruton
