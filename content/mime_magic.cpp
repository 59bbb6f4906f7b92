// Decoding and matching the magic list of a shared MIME-info cache.
#include "content/mime_magic.h"

#include <cstring>

namespace peruton {

namespace {

// The cache's layout, every number big-endian:
//   0   major, minor version (2 bytes each)
//   24  offset of the magic list
// magic list: number of rules, largest extent, offset of the first rule
// rule (16 bytes): priority, offset of the type name, number of matchlets, offset of the first
// matchlet (32 bytes): range start, range length, word size, value length, value offset, mask
//   offset (0: none), number of children, offset of the first child
constexpr std::uint32_t kMagicListAt = 24;
constexpr std::uint32_t kRuleSize = 16;
constexpr std::uint32_t kMatchletSize = 32;
// Children nest a few levels deep in the database; a cache that nests deeper is refused rather
// than followed round a loop.
constexpr int kMaxDepth = 32;

}  // namespace

bool MimeMagic::Load(std::string cache) {
  cache_ = std::move(cache);
  matchlets_.clear();
  rules_.clear();
  const std::string_view bytes(cache_);
  auto u32 = [&](std::uint32_t at, std::uint32_t& value) {
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    value = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    return true;
  };
  auto fail = [&] {
    cache_.clear();
    matchlets_.clear();
    rules_.clear();
    return false;
  };
  std::uint32_t version = 0, list = 0, count = 0, first = 0;
  if (!u32(0, version) || version >> 16 != 1 || !u32(kMagicListAt, list) || !u32(list, count) ||
      !u32(list + 8, first)) {
    return fail();
  }
  if (count > bytes.size() / kRuleSize) return fail();
  rules_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = first + i * kRuleSize;
    std::uint32_t name = 0, matchlets = 0, first_matchlet = 0;
    if (at < first || !u32(at + 4, name) || !u32(at + 8, matchlets) ||
        !u32(at + 12, first_matchlet) || name >= bytes.size()) {
      return fail();
    }
    const std::size_t end = bytes.find('\0', name);
    if (end == std::string_view::npos) return fail();
    Rule rule{std::string(bytes.substr(name, end - name)), 0, matchlets};
    if (!Decode(first_matchlet, matchlets, 0, rule.first)) return fail();
    rules_.push_back(std::move(rule));
  }
  return true;
}

// Decodes `count` matchlets from `offset` into consecutive entries starting at `first`, then
// their children after them.
bool MimeMagic::Decode(std::uint32_t offset, std::uint32_t count, int depth, std::uint32_t& first) {
  const std::string_view bytes(cache_);
  if (depth > kMaxDepth || count > bytes.size() / kMatchletSize) return false;
  auto u32 = [&](std::uint64_t at, std::uint32_t& value) {
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    value = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    return true;
  };
  auto slice = [&](std::uint32_t at, std::uint32_t length, std::string_view& out) {
    if (at > bytes.size() || bytes.size() - at < length) return false;
    out = bytes.substr(at, length);
    return true;
  };
  first = static_cast<std::uint32_t>(matchlets_.size());
  std::vector<std::uint32_t> child_offsets;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = std::uint64_t{offset} + std::uint64_t{i} * kMatchletSize;
    std::uint32_t f[8];
    for (int k = 0; k < 8; ++k) {
      if (!u32(at + 4 * static_cast<unsigned>(k), f[k])) return false;
    }
    Matchlet m{f[0], f[1], {}, {}, 0, f[6]};
    if (!slice(f[4], f[3], m.value)) return false;
    if (f[5] != 0 && !slice(f[5], f[3], m.mask)) return false;
    matchlets_.push_back(m);
    child_offsets.push_back(f[7]);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Matchlet& m = matchlets_[first + i];
    if (m.children == 0) continue;
    std::uint32_t child_first = 0;
    if (!Decode(child_offsets[i], m.children, depth + 1, child_first)) return false;
    matchlets_[first + i].first_child = child_first;
  }
  return true;
}

// The value at one of the positions of the range that leave room for it.
bool MimeMagic::MatchOne(const Matchlet& m, std::string_view data) {
  const std::size_t length = m.value.size();
  if (length == 0 || m.start > data.size() || data.size() - m.start < length) return false;
  const std::size_t last_start = data.size() - length;
  const std::size_t end = std::min<std::size_t>(std::size_t{m.start} + m.range, last_start + 1);
  const char* bytes = data.data();
  if (m.mask.empty()) {
    const char first = m.value[0];
    // Most values sit at one offset: a look at their first byte settles nearly all of them.
    if (end - m.start == 1) {
      return bytes[m.start] == first && std::memcmp(bytes + m.start, m.value.data(), length) == 0;
    }
    for (std::size_t at = m.start; at < end;) {
      const void* found = std::memchr(bytes + at, first, end - at);
      if (!found) return false;
      at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
      if (std::memcmp(bytes + at, m.value.data(), length) == 0) return true;
      ++at;
    }
    return false;
  }
  for (std::size_t at = m.start; at < end; ++at) {
    std::size_t k = 0;
    while (k < length && ((bytes[at + k] ^ m.value[k]) & m.mask[k]) == 0) ++k;
    if (k == length) return true;
  }
  return false;
}

bool MimeMagic::Matches(std::uint32_t first, std::uint32_t count, std::string_view data) const {
  for (std::uint32_t i = first; i < first + count; ++i) {
    const Matchlet& m = matchlets_[i];
    if (!MatchOne(m, data)) continue;
    if (m.children == 0 || Matches(m.first_child, m.children, data)) return true;
  }
  return false;
}

const std::string* MimeMagic::Match(std::string_view data) const {
  for (const Rule& rule : rules_) {
    if (Matches(rule.first, rule.count, data)) return &rule.type;
  }
  return nullptr;
}

}  // namespace peruton
