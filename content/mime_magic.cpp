// Decoding and matching the magic list of a shared MIME-info cache.
#include "content/mime_magic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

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

bool MimeMagic::Load(std::string_view bytes) {
  values_.clear();
  matchlets_.clear();
  rules_.clear();
  types_.clear();
  scans_.clear();
  offsets_.clear();
  entries_.clear();
  rules_by_byte_.clear();
  others_.clear();
  with_others_.clear();
  auto u32 = [&](std::uint32_t at, std::uint32_t& value) {
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    value = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    return true;
  };
  auto fail = [&] {
    matchlets_.clear();
    rules_.clear();
    types_.clear();
    return false;
  };
  std::uint32_t version = 0, list = 0, count = 0, first = 0;
  if (!u32(0, version) || version >> 16 != 1 || !u32(kMagicListAt, list) || !u32(list, count) ||
      !u32(list + 8, first)) {
    return fail();
  }
  if (count > bytes.size() / kRuleSize) return fail();
  rules_.reserve(count);
  types_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = first + i * kRuleSize;
    std::uint32_t name = 0, matchlets = 0, first_matchlet = 0;
    if (at < first || !u32(at + 4, name) || !u32(at + 8, matchlets) ||
        !u32(at + 12, first_matchlet) || name >= bytes.size()) {
      return fail();
    }
    const std::size_t end = bytes.find('\0', name);
    if (end == std::string_view::npos) return fail();
    Rule rule;
    rule.count = matchlets;
    if (!Decode(bytes, first_matchlet, matchlets, 0, rule.first)) return fail();
    rules_.push_back(rule);
    types_.emplace_back(bytes.substr(name, end - name));
  }
  KeepValues();
  BuildIndex();
  AssignScans();
  return true;
}

// Decodes `count` matchlets from `offset` into consecutive entries starting at `first`, then
// their children after them.
bool MimeMagic::Decode(std::string_view bytes, std::uint32_t offset, std::uint32_t count, int depth,
                       std::uint32_t& first) {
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
    std::string_view value, mask;
    if (!slice(f[4], f[3], value)) return false;
    if (f[5] != 0 && !slice(f[5], f[3], mask)) return false;
    Matchlet m{value.data(), f[5] != 0 ? mask.data() : nullptr, {}, f[0], f[1], f[3], 0, f[6],
               kNoScan};
    std::memcpy(m.prefix, value.data(), std::min(value.size(), kPrefix));
    matchlets_.push_back(m);
    child_offsets.push_back(f[7]);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Matchlet& m = matchlets_[first + i];
    if (m.children == 0) continue;
    std::uint32_t child_first = 0;
    if (!Decode(bytes, child_offsets[i], m.children, depth + 1, child_first)) return false;
    matchlets_[first + i].first_child = child_first;
  }
  return true;
}

// The places of each scan's byte in one piece of data, found when a value first needs them.
class MimeMagic::Scans {
 public:
  Scans(const std::vector<Scan>& scans, std::string_view data) : scans_(scans), data_(data) {}

  // The places of scan `i`'s byte, ascending, with their number in `count`; null when there are
  // more than kScanPlaces.
  const std::uint32_t* Places(std::uint8_t i, std::size_t& count) {
    if ((found_ >> i & 1) == 0) Find(i);
    count = count_[i];
    return count <= kScanPlaces ? places_[i] : nullptr;
  }

  // Whether one of the scans with a bit in `scans` finds its byte.
  bool AnyFound(std::uint32_t scans) {
    for (; scans != 0; scans &= scans - 1) {
      const auto i = static_cast<std::uint8_t>(std::countr_zero(scans));
      if ((found_ >> i & 1) == 0) Find(i);
      if (count_[i] != 0) return true;
    }
    return false;
  }

 private:
  void Find(std::uint8_t i) {
    found_ |= std::uint32_t{1} << i;
    const char* bytes = data_.data();
    const std::size_t end = std::min<std::size_t>(scans_[i].end, data_.size());
    std::size_t n = 0;
    for (std::size_t at = 0; at < end; ++at) {
      const void* hit = std::memchr(bytes + at, scans_[i].byte, end - at);
      if (!hit) break;
      if (n == kScanPlaces) {
        ++n;
        break;
      }
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
      places_[i][n++] = static_cast<std::uint32_t>(at);
    }
    count_[i] = n;
  }

  const std::vector<Scan>& scans_;
  std::string_view data_;
  std::uint32_t found_ = 0;  // a bit per scan done
  std::uint32_t count_[kMaxScans];
  std::uint32_t places_[kMaxScans][kScanPlaces];
};

// The value at one of the positions of the range that leave room for it.
bool MimeMagic::MatchOne(const Matchlet& m, std::string_view data, Scans& scans) {
  const std::size_t length = m.length;
  if (length == 0 || m.start > data.size() || data.size() - m.start < length) return false;
  const std::size_t last_start = data.size() - length;
  const std::size_t end = std::min<std::size_t>(std::size_t{m.start} + m.range, last_start + 1);
  const char* bytes = data.data();
  if (!m.mask) {
    // Most values sit at one offset: a look at their first byte settles nearly all of them.
    if (end - m.start == 1) {
      return ValueAt(m, bytes + m.start);
    }
    std::size_t count = 0;
    const std::uint32_t* places = m.scan == kNoScan ? nullptr : scans.Places(m.scan, count);
    if (!places) return Seek(m, data, end);
    // The scan covers every start this value may have, and each leaves room for it.
    for (std::size_t i = 0; i < count && places[i] < end; ++i) {
      if (places[i] >= m.start && ValueAt(m, bytes + places[i])) {
        return true;
      }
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

// The unmasked value of `m` at `at`, which has room for it: the first bytes are compared with the
// matchlet's prefix, the rest, if any, with the kept values.
bool MimeMagic::ValueAt(const Matchlet& m, const char* at) {
  // Most values differ from the data in their first byte: that look needs no call.
  if (at[0] != m.prefix[0]) return false;
  if (std::memcmp(at, m.prefix, std::min<std::size_t>(m.length, kPrefix)) != 0) return false;
  return m.length <= kPrefix ||
         std::memcmp(at + kPrefix, m.value + kPrefix, m.length - kPrefix) == 0;
}

// The unmasked value of `m` at a position in [m.start, end), each of which leaves room for it.
bool MimeMagic::Seek(const Matchlet& m, std::string_view data, std::size_t end) {
  const char* bytes = data.data();
  for (std::size_t at = m.start; at < end;) {
    const void* found = std::memchr(bytes + at, m.prefix[0], end - at);
    if (!found) return false;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    if (ValueAt(m, bytes + at)) return true;
    ++at;
  }
  return false;
}

// Gives each unmasked value sought over a range the scan of its first byte, for the first
// kMaxScans bytes met; a scan reaches as far as the furthest start of its values.
void MimeMagic::AssignScans() {
  constexpr std::uint64_t kFurthest = 1u << 24;
  std::array<std::uint8_t, 256> scan_of;
  scan_of.fill(kNoScan);
  for (Matchlet& m : matchlets_) {
    const std::uint64_t end = std::uint64_t{m.start} + m.range;
    if (m.mask || m.length == 0 || m.range < 2 || end > kFurthest) continue;
    std::uint8_t& scan = scan_of[static_cast<unsigned char>(m.value[0])];
    if (scan == kNoScan) {
      if (scans_.size() == kMaxScans) continue;
      scan = static_cast<std::uint8_t>(scans_.size());
      scans_.push_back({m.value[0], 0});
    }
    scans_[scan].end = std::max(scans_[scan].end, static_cast<std::uint32_t>(end));
    m.scan = scan;
  }
  for (Rule& rule : rules_) {
    for (std::uint32_t k = rule.first_other; k < rule.first_other + rule.others; ++k) {
      const Matchlet& m = matchlets_[others_[k]];
      if (m.scan == kNoScan) {
        rule.all_others_scanned = false;
      } else {
        rule.other_scans |= std::uint32_t{1} << m.scan;
      }
    }
  }
}

// Most rules look for each of their values at one offset ("\x89PNG" at 0, "ustar" at 257), so
// such a value can match only where the data holds, at that offset, its first byte (under a
// mask, the first byte the mask keeps whole). The few dozen offsets the rules use are indexed by
// that byte. A rule the index does not admit can still match by its other values, those sought
// over a range or under a mask that keeps no byte whole: only they are tried then.
void MimeMagic::BuildIndex() {
  with_others_.assign((rules_.size() + 63) / 64, 0);
  struct Key {
    std::uint32_t offset;
    unsigned char byte;
    std::uint32_t rule;
    auto operator<=>(const Key&) const = default;
  };
  std::vector<Key> keys;
  for (std::uint32_t r = 0; r < rules_.size(); ++r) {
    Rule& rule = rules_[r];
    rule.first_other = static_cast<std::uint32_t>(others_.size());
    for (std::uint32_t i = rule.first; i < rule.first + rule.count; ++i) {
      const Matchlet& m = matchlets_[i];
      if (m.length == 0 || m.range == 0) continue;  // never matches
      std::uint32_t k = 0;
      while (m.mask && k < m.length && static_cast<unsigned char>(m.mask[k]) != 0xFF) ++k;
      if (m.range == 1 && k < m.length &&
          m.start <= std::numeric_limits<std::uint32_t>::max() - k) {
        keys.push_back({m.start + k, static_cast<unsigned char>(m.value[k]), r});
      } else {
        others_.push_back(i);
      }
    }
    rule.others = static_cast<std::uint32_t>(others_.size()) - rule.first_other;
    if (rule.others != 0) with_others_[r / 64] |= std::uint64_t{1} << (r % 64);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i == 0 || keys[i].offset != keys[i - 1].offset) {
      OffsetIndex& index = offsets_.emplace_back();
      index.offset = keys[i].offset;
      index.first = static_cast<std::uint32_t>(entries_.size());
      std::fill(std::begin(index.bytes), std::end(index.bytes), 0);
    }
    if (i == 0 || keys[i].offset != keys[i - 1].offset || keys[i].byte != keys[i - 1].byte) {
      offsets_.back().bytes[keys[i].byte / 64] |= std::uint64_t{1} << (keys[i].byte % 64);
      entries_.push_back(static_cast<std::uint32_t>(rules_by_byte_.size()));
    }
    rules_by_byte_.push_back(keys[i].rule);
  }
  entries_.push_back(static_cast<std::uint32_t>(rules_by_byte_.size()));
}

// Copies the values and masks out of the cache's bytes into one block, so that the caller may
// let go of them and the values a match compares lie close together.
void MimeMagic::KeepValues() {
  std::size_t total = 0;
  for (const Matchlet& m : matchlets_) total += m.length * (m.mask ? 2 : 1);
  values_.resize(total);
  char* next = values_.data();
  auto keep = [&next](const char*& bytes, std::uint32_t length) {
    std::memcpy(next, bytes, length);
    bytes = next;
    next += length;
  };
  for (Matchlet& m : matchlets_) {
    keep(m.value, m.length);
    if (m.mask) keep(m.mask, m.length);
  }
}

// The matchlet's value, and with children one of theirs.
bool MimeMagic::Holds(const Matchlet& m, std::string_view data, Scans& scans) const {
  return MatchOne(m, data, scans) &&
         (m.children == 0 || Matches(m.first_child, m.children, data, scans));
}

bool MimeMagic::Matches(std::uint32_t first, std::uint32_t count, std::string_view data,
                        Scans& scans) const {
  for (std::uint32_t i = first; i < first + count; ++i) {
    if (Holds(matchlets_[i], data, scans)) return true;
  }
  return false;
}

const std::string* MimeMagic::Match(std::string_view data) const {
  // A bit per rule some value at a fixed offset admits, on the stack for any cache of the
  // database's size.
  constexpr std::size_t kStackWords = 64;
  std::array<std::uint64_t, kStackWords> stack;
  std::vector<std::uint64_t> heap;
  const std::size_t words = with_others_.size();
  std::uint64_t* admitted = stack.data();
  if (words > kStackWords) {
    heap.resize(words);
    admitted = heap.data();
  }
  std::fill(admitted, admitted + words, 0);
  for (const OffsetIndex& index : offsets_) {  // in ascending order of offset
    if (index.offset >= data.size()) break;
    const auto byte = static_cast<unsigned char>(data[index.offset]);
    const std::uint64_t bit = std::uint64_t{1} << (byte % 64);
    if ((index.bytes[byte / 64] & bit) == 0) continue;
    // The byte's place among the bytes that admit rules at this offset.
    std::uint32_t n = static_cast<std::uint32_t>(std::popcount(index.bytes[byte / 64] & (bit - 1)));
    for (unsigned w = 0; w < byte / 64; ++w)
      n += static_cast<std::uint32_t>(std::popcount(index.bytes[w]));
    const std::uint32_t entry = index.first + n;
    for (std::uint32_t i = entries_[entry]; i < entries_[entry + 1]; ++i) {
      const std::uint32_t r = rules_by_byte_[i];
      admitted[r / 64] |= std::uint64_t{1} << (r % 64);
    }
  }
  Scans scans(scans_, data);
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = admitted[w] | with_others_[w]; bits != 0; bits &= bits - 1) {
      const std::uint64_t bit = bits & -bits;
      const Rule& rule = rules_[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
      // Not admitted, no value at a fixed offset can match: only the others are tried, and not
      // even they when none of their scans found its byte.
      const bool matches = (admitted[w] & bit) != 0
                               ? Matches(rule.first, rule.count, data, scans)
                               : (!rule.all_others_scanned || scans.AnyFound(rule.other_scans)) &&
                                     MatchesOthers(rule, data, scans);
      if (matches) return &types_[&rule - rules_.data()];
    }
  }
  return nullptr;
}

bool MimeMagic::MatchesOthers(const Rule& rule, std::string_view data, Scans& scans) const {
  for (std::uint32_t k = rule.first_other; k < rule.first_other + rule.others; ++k) {
    if (Holds(matchlets_[others_[k]], data, scans)) return true;
  }
  return false;
}

bool MimeMagic::HasRuleFor(std::string_view type) const {
  return std::find(types_.begin(), types_.end(), type) != types_.end();
}

}  // namespace peruton
