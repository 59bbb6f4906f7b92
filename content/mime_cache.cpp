// Checking a shared MIME-info cache whole, and matching a name against its globs.
#include "content/mime_cache.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text.h"

namespace peruton {

namespace {

// The cache's layout, every number a big-endian 32-bit value unless said:
//   0  major, minor version (16 bits each)
//   4  alias list: count, then (alias, type) string offsets
//   8  parent list: count, then (type, offset of its parents: count, then string offsets)
//   12 literal list: count, then (literal, type, weight | flags)
//   16 reverse suffix tree: count of roots, offset of the first root; a node is (character,
//      number of children, offset of the first child), a leaf (0, type, weight | flags)
//   20 glob list: as the literal list
//   24 magic list: count, largest extent, offset of the first rule (priority, type, number of
//      matchlets, offset of the first); a matchlet is (range start, range length, word size,
//      value length, value offset, mask offset or 0, number of children, offset of the first)
//   28 namespace list: count, then (namespace, local name, type)
//   32 icon list and 36 generic icon list: count, then (type, icon name)
// Weight in the low 8 bits of a glob entry; bit 8 marks a case-sensitive pattern.
constexpr std::uint32_t kHeaderSize = 40;
constexpr std::uint32_t kCaseSensitive = 0x100;
// The suffix tree holds one node per character of the patterns it stores; a tree deeper than the
// longest file name, or one that reaches a node twice, is no tree update-mime-database wrote.
constexpr int kMaxTreeDepth = 256;
// Magic children nest a few levels deep in the database; deeper nesting, a loop among them, is
// refused before the walk could exhaust the stack.
constexpr int kMaxMagicDepth = 32;
// Range start, range length and value length are added as ints by QtCore's matcher.
constexpr std::uint32_t kMaxMagicExtent = 1u << 24;

std::uint32_t ReadU32(std::string_view bytes, std::uint32_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Walks the cache's lists with every offset checked before it is read.
class CacheChecker {
 public:
  explicit CacheChecker(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string> Check() {
    if (bytes_.size() < kHeaderSize) return "shorter than its header";
    if (bytes_.size() > kMaxMimeCacheBytes) return "larger than any cache of the database";
    if (bytes_[0] != 0 || bytes_[1] != 1 || bytes_[2] != 0 || (bytes_[3] != 1 && bytes_[3] != 2)) {
      return "not a cache of version 1.1 or 1.2";
    }
    if (!Pairs(ReadU32(bytes_, 4), 2)) return Why("alias list");
    if (!Parents(ReadU32(bytes_, 8))) return Why("parent list");
    if (!Globs(ReadU32(bytes_, 12))) return Why("literal list");
    if (!Tree(ReadU32(bytes_, 16))) return Why("suffix tree");
    if (!Globs(ReadU32(bytes_, 20))) return Why("glob list");
    if (!Magic(ReadU32(bytes_, 24))) return Why("magic list");
    if (!Pairs(ReadU32(bytes_, 28), 3)) return Why("namespace list");
    if (!Pairs(ReadU32(bytes_, 32), 2)) return Why("icon list");
    if (!Pairs(ReadU32(bytes_, 36), 2)) return Why("generic icon list");
    return std::nullopt;
  }

 private:
  static std::string Why(const char* list) { return std::string("its ") + list + " is damaged"; }

  // True when `count` entries of `size` bytes fit at `at`.
  bool Fits(std::uint64_t at, std::uint64_t count, std::uint64_t size) const {
    return at <= bytes_.size() && count <= (bytes_.size() - at) / size;
  }
  bool U32(std::uint64_t at, std::uint32_t& value) const {
    if (!Fits(at, 1, 4)) return false;
    value = ReadU32(bytes_, static_cast<std::uint32_t>(at));
    return true;
  }
  // A string that ends inside the file.
  bool String(std::uint32_t at) const {
    return at < bytes_.size() && bytes_.find('\0', at) != std::string_view::npos;
  }
  bool StringAt(std::uint64_t at) const {
    std::uint32_t offset = 0;
    return U32(at, offset) && String(offset);
  }

  // A list of `count` entries of `strings` string offsets each.
  bool Pairs(std::uint32_t at, std::uint32_t strings) const {
    std::uint32_t count = 0;
    if (!U32(at, count) || !Fits(std::uint64_t{at} + 4, count, 4 * strings)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      for (std::uint32_t k = 0; k < strings; ++k) {
        if (!StringAt(at + 4 + (i * strings + k) * 4)) return false;
      }
    }
    return true;
  }

  bool Parents(std::uint32_t at) const {
    std::uint32_t count = 0;
    if (!U32(at, count) || !Fits(std::uint64_t{at} + 4, count, 8)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t entry = at + 4 + i * 8;
      std::uint32_t parents = 0, number = 0;
      if (!StringAt(entry) || !U32(entry + 4, parents) || !U32(parents, number) ||
          !Fits(std::uint64_t{parents} + 4, number, 4)) {
        return false;
      }
      for (std::uint64_t k = 0; k < number; ++k) {
        if (!StringAt(parents + 4 + k * 4)) return false;
      }
    }
    return true;
  }

  bool Globs(std::uint32_t at) const {
    std::uint32_t count = 0;
    if (!U32(at, count) || !Fits(std::uint64_t{at} + 4, count, 12)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t entry = at + 4 + i * 12;
      if (!StringAt(entry) || !StringAt(entry + 4)) return false;
    }
    return true;
  }

  bool Tree(std::uint32_t at) {
    std::uint32_t roots = 0, first = 0;
    return U32(at, roots) && U32(std::uint64_t{at} + 4, first) && Nodes(roots, first, 0);
  }
  bool Nodes(std::uint32_t count, std::uint32_t first, int depth) {
    if (depth > kMaxTreeDepth || !Fits(first, count, 12)) return false;
    // Each node of a tree is met once, so a walk that meets more nodes than the file can hold
    // has met one twice.
    nodes_ += count;
    if (nodes_ > bytes_.size() / 12) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t node = first + i * 12;
      const std::uint32_t character = ReadU32(bytes_, static_cast<std::uint32_t>(node));
      const std::uint32_t second = ReadU32(bytes_, static_cast<std::uint32_t>(node + 4));
      const std::uint32_t third = ReadU32(bytes_, static_cast<std::uint32_t>(node + 8));
      if (character == 0) {
        if (!String(second)) return false;
      } else if (!Nodes(second, third, depth + 1)) {
        return false;
      }
    }
    return true;
  }

  bool Magic(std::uint32_t at) {
    std::uint32_t count = 0, first = 0;
    if (!U32(at, count) || !U32(std::uint64_t{at} + 8, first) || !Fits(first, count, 16)) {
      return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t rule = first + i * 16;
      if (!StringAt(rule + 4)) return false;
      if (!Matchlets(ReadU32(bytes_, static_cast<std::uint32_t>(rule + 8)),
                     ReadU32(bytes_, static_cast<std::uint32_t>(rule + 12)), 0)) {
        return false;
      }
    }
    return true;
  }
  // Children are counted once per parent that reaches them, as matching walks them, so a loop
  // or a deep sharing of children runs into the limit.
  bool Matchlets(std::uint32_t count, std::uint32_t first, int depth) {
    if (depth > kMaxMagicDepth || !Fits(first, count, 32)) return false;
    matchlets_ += count;
    if (matchlets_ > kMaxMagicMatchlets) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint32_t f[8];
      for (int k = 0; k < 8; ++k)
        f[k] = ReadU32(bytes_, static_cast<std::uint32_t>(first + i * 32 + 4 * k));
      const std::uint32_t start = f[0], range = f[1], length = f[3];
      if (start >= kMaxMagicExtent || range >= kMaxMagicExtent || length >= kMaxMagicExtent) {
        return false;
      }
      if (!Fits(f[4], length, 1) || (f[5] != 0 && !Fits(f[5], length, 1))) return false;
      if (f[6] != 0 && !Matchlets(f[6], f[7], depth + 1)) return false;
    }
    return true;
  }

  std::string_view bytes_;
  std::uint64_t nodes_ = 0;
  std::uint64_t matchlets_ = 0;
};

}  // namespace

std::optional<std::string> CheckMimeCache(std::string_view cache) {
  return CacheChecker(cache).Check();
}

void GlobMatches::Add(std::string_view type, int pattern_weight, std::size_t length) {
  // A type met before, even at a lower weight, stays as it was; a lower weight loses, and so
  // does a shorter pattern at the same weight; a higher weight or a longer pattern (*.tar.gz over
  // *.gz) replaces what was kept.
  auto has = [type](const std::vector<std::string_view>& list) {
    return std::find(list.begin(), list.end(), type) != list.end();
  };
  if (has(seen)) return;
  if (pattern_weight < weight) {
    seen.emplace_back(type);
    return;
  }
  const bool replace = pattern_weight > weight || length > pattern_length;
  if (!replace && length < pattern_length) return;
  if (replace) {
    types.clear();
    weight = pattern_weight;
    pattern_length = length;
  }
  types.emplace_back(type);
  seen.emplace_back(type);
}

void GlobMatches::Clear() {
  types.clear();
  seen.clear();
  weight = 0;
  pattern_length = 0;
}

MimeGlobs::MimeGlobs(std::string cache) : cache_(std::move(cache)) {
  for (auto [list, out] : {std::pair{12u, &literals_}, std::pair{20u, &globs_}}) {
    const std::uint32_t at = U32(list);
    const std::uint32_t count = U32(at);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t entry = at + 4 + i * 12;
      const std::uint32_t flags = U32(entry + 8);
      Glob glob{std::string(Text(U32(entry))), std::string(Text(U32(entry + 4))),
                static_cast<int>(flags & 0xFF), (flags & kCaseSensitive) != 0};
      if (!glob.case_sensitive)
        for (char& c : glob.pattern) c = LowerAscii(c);
      ascii_ &= IsAscii(glob.pattern);
      out->push_back(std::move(glob));
    }
  }
  const std::uint32_t tree = U32(16);
  ascii_ = ascii_ && AsciiTree(U32(tree), U32(tree + 4));
}

// The checker bounded the tree's depth and size before it got here.
bool MimeGlobs::AsciiTree(std::uint32_t count, std::uint32_t first) const {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t node = first + i * 12;
    const std::uint32_t character = U32(node);
    if (character == 0) continue;  // a leaf
    if (character >= 0x80 || !AsciiTree(U32(node + 4), U32(node + 8))) return false;
  }
  return true;
}

std::string_view MimeGlobs::Text(std::uint32_t at) const {
  const std::string_view bytes(cache_);
  return bytes.substr(at, bytes.find('\0', at) - at);
}

void MimeGlobs::AddMatches(std::string_view name, std::string_view lower,
                           GlobMatches& matches) const {
  if (name.empty() || lower.empty()) return;
  auto match_list = [&](const std::vector<Glob>& list) {
    for (const Glob& glob : list) {
      const std::string_view subject = glob.case_sensitive ? name : std::string_view(lower);
      if (WildcardMatches(glob.pattern, subject)) {
        matches.Add(glob.type, glob.weight, glob.pattern.size());
      }
    }
  };
  match_list(literals_);
  if (matches.types.empty()) {
    const std::uint32_t tree = U32(16);
    MatchTree(U32(tree), U32(tree + 4), lower, lower.size() - 1, false, matches);
    if (matches.types.empty())
      MatchTree(U32(tree), U32(tree + 4), name, name.size() - 1, true, matches);
  }
  if (matches.types.empty()) match_list(globs_);
}

// Follows `name` backwards from `at` down the nodes [first, first + count), which are sorted by
// character. The longest suffix wins: the leaves below a node count only when nothing deeper
// matched, and the first character of the name is never taken by a pattern ("*" needs one).
// In the first pass, on the lower-cased name, case-sensitive leaves are left out.
bool MimeGlobs::MatchTree(std::uint32_t count, std::uint32_t first, std::string_view name,
                          std::size_t at, bool case_sensitive_pass, GlobMatches& matches) const {
  const auto wanted = static_cast<unsigned char>(name[at]);
  std::int64_t low = 0, high = std::int64_t{count} - 1;
  while (low <= high) {
    const std::int64_t middle = (low + high) / 2;
    const auto node = static_cast<std::uint32_t>(first + middle * 12);
    const std::uint32_t character = U32(node);
    if (character < wanted) {
      low = middle + 1;
    } else if (character > wanted) {
      high = middle - 1;
    } else {
      const std::uint32_t children = U32(node + 4), child = U32(node + 8);
      bool found = at > 1 && MatchTree(children, child, name, at - 1, case_sensitive_pass, matches);
      if (!found) {
        for (std::uint32_t i = 0; i < children && U32(child + i * 12) == 0; ++i) {
          const std::uint32_t leaf = child + i * 12;
          const std::uint32_t flags = U32(leaf + 8);
          if (!case_sensitive_pass && (flags & kCaseSensitive)) continue;
          // The pattern is "*" and the suffix taken: its length is what the longest match
          // compares.
          matches.Add(Text(U32(leaf + 4)), static_cast<int>(flags & 0xFF), name.size() - at + 1);
          found = true;
        }
      }
      return found;
    }
  }
  return false;
}

GlobSubjects GlobSubjectsOf(std::string_view utf8_name) {
  GlobSubjects out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8_name.data());
  const std::size_t size = utf8_name.size();
  auto other = [&out](int units) {
    out.name.append(static_cast<std::size_t>(units), '\x80');
    out.lower.append(static_cast<std::size_t>(units), '\x80');
  };
  auto continuation = [&](std::size_t at) { return at < size && (p[at] & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out.name += static_cast<char>(c);
      out.lower += LowerAscii(static_cast<char>(c));
      ++i;
      continue;
    }
    // The length of a valid sequence starting here, shortest forms and no surrogates; 0 if none.
    std::size_t length = 0;
    if (c >= 0xC2 && c <= 0xDF && continuation(i + 1)) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
      const bool shortest = c != 0xE0 || p[i + 1] >= 0xA0;
      const bool surrogate = c == 0xED && p[i + 1] >= 0xA0;
      if (shortest && !surrogate) length = 3;
    } else if (c >= 0xF0 && c <= 0xF4 && continuation(i + 1) && continuation(i + 2) &&
               continuation(i + 3)) {
      const bool shortest = c != 0xF0 || p[i + 1] >= 0x90;
      const bool in_range = c != 0xF4 || p[i + 1] < 0x90;
      if (shortest && in_range) length = 4;
    }
    const std::string_view sequence = utf8_name.substr(i, std::max<std::size_t>(length, 1));
    if (sequence == "\xE2\x84\xAA") {  // KELVIN SIGN
      out.name += '\x80';
      out.lower += 'k';
    } else if (sequence == "\xC4\xB0") {  // LATIN CAPITAL LETTER I WITH DOT ABOVE
      out.name += '\x80';
      out.lower += "i\x80";
    } else {
      other(length == 4 ? 2 : 1);
    }
    i += sequence.size();
  }
  return out;
}

bool WildcardMatches(std::string_view pattern, std::string_view name) {
  // Backtracking over the last star: linear for the database's patterns, which have one or two.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  auto set_matches = [&](std::size_t& at, char c) {
    // `at` is on '['; on return it is past ']'. A set that is not closed is a literal '['.
    const std::size_t close = pattern.find(']', at + 2);
    if (close == std::string_view::npos) {
      ++at;
      return c == '[';
    }
    std::size_t i = at + 1;
    const bool negate = pattern[i] == '!';
    if (negate) ++i;
    bool in = false;
    for (; i < close; ++i) {
      if (i + 2 < close && pattern[i + 1] == '-') {
        in |= pattern[i] <= c && c <= pattern[i + 2];
        i += 2;
      } else {
        in |= pattern[i] == c;
      }
    }
    at = close + 1;
    return in != negate;
  };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t next = p + 1;
      bool one = false;
      if (pattern[p] == '?') {
        one = true;
      } else if (pattern[p] == '[') {
        next = p;
        one = set_matches(next, name[n]);
      } else {
        one = pattern[p] == name[n];
      }
      if (one) {
        p = next;
        ++n;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    p = star + 1;
    n = ++resume;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

MimeHierarchy::MimeHierarchy(const std::vector<MimeGlobs>& globs,
                             const std::vector<std::string>& types) {
  for (const MimeGlobs& cache : globs) caches_.emplace_back(cache.cache_);
  for (const std::string& list : types) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      known_.emplace_back(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  std::sort(known_.begin(), known_.end());
}

namespace {

std::string_view TextAt(std::string_view cache, std::uint32_t at) {
  return std::string_view(cache.data() + at);
}

// The entry for `key` in a list sorted by the strings its entries start with (count, then
// entries of `size` bytes), as strcmp orders them; 0 when there is none.
std::uint32_t FindEntry(std::string_view cache, std::uint32_t list, std::uint32_t size,
                        std::string_view key) {
  std::int64_t low = 0, high = std::int64_t{ReadU32(cache, list)} - 1;
  while (low <= high) {
    const std::int64_t middle = (low + high) / 2;
    const auto entry = static_cast<std::uint32_t>(list + 4 + middle * size);
    // Bytes compare unsigned, as strcmp compares them.
    const int order = TextAt(cache, ReadU32(cache, entry)).compare(key);
    if (order < 0) {
      low = middle + 1;
    } else if (order > 0) {
      high = middle - 1;
    } else {
      return entry;
    }
  }
  return 0;
}

// The parent every type has without saying.
std::string_view ImplicitParent(std::string_view type) {
  const std::string_view group = type.substr(0, type.find('/'));
  if (group == "text" && type != "text/plain") return "text/plain";
  if (group != "inode" && group != "all" && group != "fonts" && group != "print" &&
      group != "uri" && type != "application/octet-stream") {
    return "application/octet-stream";
  }
  return {};
}

}  // namespace

std::string_view MimeHierarchy::Canonical(std::string_view name) const {
  const std::string_view type = Resolve(name);
  return std::binary_search(known_.begin(), known_.end(), type) ? type : std::string_view();
}

std::string_view MimeHierarchy::Resolve(std::string_view name) const {
  for (std::string_view cache : caches_) {
    if (const std::uint32_t entry = FindEntry(cache, ReadU32(cache, 4), 8, name)) {
      return TextAt(cache, ReadU32(cache, entry + 4));
    }
  }
  return name;
}

void MimeHierarchy::AddParents(std::string_view type,
                               std::vector<std::string_view>& parents) const {
  for (std::string_view cache : caches_) {
    const std::uint32_t entry = FindEntry(cache, ReadU32(cache, 8), 8, type);
    if (entry == 0) continue;
    const std::uint32_t list = ReadU32(cache, entry + 4);
    for (std::uint32_t i = 0; i < ReadU32(cache, list); ++i) {
      const std::string_view parent = TextAt(cache, ReadU32(cache, list + 4 + 4 * i));
      if (std::find(parents.begin(), parents.end(), parent) == parents.end()) {
        parents.push_back(parent);
      }
    }
  }
}

bool MimeHierarchy::Inherits(std::string_view type, std::string_view ancestor) const {
  // A type no list names is no type: QtCore asks the question of a nameless one.
  const std::string_view name = Canonical(type);
  if (name == ancestor) return true;
  const std::string_view wanted = Resolve(ancestor);
  std::vector<std::string_view> to_check{name}, parents;
  // The database's hierarchy has no loops; a cache with one is followed round it only once. A
  // type has a handful of ancestors: a short list is searched faster than a set is built, and a
  // set takes over only for a cache with far more.
  std::vector<std::string_view> checked;
  std::unordered_set<std::string_view> many;
  auto seen_before = [&](std::string_view type) {
    if (many.empty() && checked.size() < 32) {
      if (std::find(checked.begin(), checked.end(), type) != checked.end()) return true;
      checked.push_back(type);
      return false;
    }
    if (many.empty()) many.insert(checked.begin(), checked.end());
    return !many.insert(type).second;
  };
  while (!to_check.empty()) {
    const std::string_view next = to_check.back();
    if (next == wanted) return true;
    to_check.pop_back();
    if (seen_before(next)) continue;
    parents.clear();
    AddParents(next, parents);
    if (parents.empty()) {
      if (const std::string_view implicit = ImplicitParent(next); !implicit.empty()) {
        parents.push_back(implicit);
      }
    }
    for (std::string_view parent : parents) to_check.push_back(Resolve(parent));
  }
  return false;
}

}  // namespace peruton
