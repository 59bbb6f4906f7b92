// A shared MIME-info cache file (mime.cache) checked whole before anything reads it, and the
// name side of it: the glob rules matched the way the database's own reader matches them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peruton {

// The largest cache accepted. The freedesktop.org database makes one of about 150 KB; a bigger
// file is no cache an update of the database wrote.
inline constexpr std::size_t kMaxMimeCacheBytes = 16u << 20;

// How many matchlets the magic rules may reach, counting a child shared by several parents once
// per parent: matching walks every one of them, so a cache whose rules share children over many
// levels would cost time and memory without bound. The freedesktop.org database reaches a few
// thousand.
inline constexpr std::uint32_t kMaxMagicMatchlets = 1u << 17;

// Why `cache` is not a cache the database's readers can follow safely, or nothing when it is:
// the version is 1.1 or 1.2, every list and every entry lies inside the file, every string it
// points to ends inside it, the suffix tree and the magic children nest boundedly and the magic
// reaches at most kMaxMagicMatchlets matchlets. QtCore's reader trusts every offset, so a cache
// must pass this before QtCore sees it.
std::optional<std::string> CheckMimeCache(std::string_view cache);

// The types the globs of several caches give a name, kept as QtCore's reader keeps them: the
// highest weight wins, then the longest pattern; every type once.
// The types are views of the caches' own text, good while those caches are.
struct GlobMatches {
  std::vector<std::string_view> types;  // the winning types, in the order they were found
  std::vector<std::string_view> seen;   // every type met, the losers too
  int weight = 0;
  std::size_t pattern_length = 0;

  void Add(std::string_view type, int weight, std::size_t pattern_length);
  // Empty again, the lists keeping their room for the next name.
  void Clear();
};

// The glob rules of one checked cache: literal names, the reverse suffix tree of "*.ext"
// patterns, and the other patterns.
class MimeGlobs {
 public:
  // Takes the bytes of a cache that CheckMimeCache accepted.
  explicit MimeGlobs(std::string cache);

  // Adds the matches of a name (a file name without folders) to `matches`, as the database's
  // reader does for one cache: literals first, then the suffix tree (lower case, then as given),
  // then the other patterns, each step only while nothing has matched. `name` and `lower` are
  // the name as given and lower-cased, as GlobSubjects makes them: an ASCII name is itself.
  void AddMatches(std::string_view name, std::string_view lower, GlobMatches& matches) const;

  // Every pattern is ASCII, as in the freedesktop.org database: only then do GlobSubjects
  // answer as QtCore does for a name that is not.
  bool Ascii() const { return ascii_; }

 private:
  struct Glob {
    std::string pattern;  // lower case unless case-sensitive
    std::string type;
    int weight;
    bool case_sensitive;
  };
  bool MatchTree(std::uint32_t count, std::uint32_t first, std::string_view name, std::size_t at,
                 bool case_sensitive_pass, GlobMatches& matches) const;
  // The big-endian number at `at`, which the check found inside the cache.
  std::uint32_t U32(std::uint32_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(cache_.data() + at);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  }
  std::string_view Text(std::uint32_t at) const;

  bool AsciiTree(std::uint32_t count, std::uint32_t first) const;

  friend class MimeHierarchy;
  std::string cache_;
  std::vector<Glob> literals_;
  std::vector<Glob> globs_;
  bool ascii_ = true;
};

// A name as the globs match it: one byte for each UTF-16 unit of the name, the unit QtCore
// matches a character of a pattern against. ASCII stays itself; every other unit becomes 0x80,
// which equals no character of an ASCII pattern and is one character to "?" and "[!...]".
// `lower` is the name lower-cased as QString::toLower does: ASCII letters, and the two
// characters that lower to ASCII (KELVIN SIGN to "k", "İ" to "i" and a combining dot). A byte
// that starts no valid UTF-8 sequence counts as one character, as the replacement character
// QtCore decodes it to.
struct GlobSubjects {
  std::string name;
  std::string lower;
};
GlobSubjects GlobSubjectsOf(std::string_view utf8_name);

// The hierarchy of types of checked caches, followed as QtCore's reader of them follows it: a
// name is first taken for the type it is an alias of; a type is known when the list of types
// beside one of the caches names it; its parents are those every cache gives it, else the one
// every type has without saying (plain text for text/*, generic binary data for the rest).
class MimeHierarchy {
 public:
  // `globs` holds the caches, in the database's order, and must outlive this; `types`, the
  // lists of types beside them ("types", one per line).
  MimeHierarchy(const std::vector<MimeGlobs>& globs, const std::vector<std::string>& types);

  // What QMimeDatabase::mimeTypeForName(type).inherits(ancestor) answers: true when `type` is
  // `ancestor` or descends from it.
  bool Inherits(std::string_view type, std::string_view ancestor) const;

  // The type `name` is, an alias taken for the type it stands for; empty when no list of types
  // names it.
  std::string_view Canonical(std::string_view name) const;

 private:
  std::string_view Resolve(std::string_view name) const;
  void AddParents(std::string_view type, std::vector<std::string_view>& parents) const;

  std::vector<std::string_view> caches_;
  std::vector<std::string> known_;  // sorted
};

// True when `name` matches the wildcard `pattern` (`*`, `?`, `[set]`, `[!set]`, ranges), the
// whole name.
bool WildcardMatches(std::string_view pattern, std::string_view name);

}  // namespace peruton
