// The magic rules of a small cache built here, one rule of each shape the matcher treats apart:
// a value under a mask, values at two fixed offsets, a value sought over a range (found through
// the shared scan of its first byte, and directly when that byte is too frequent), a value with
// a child. The first matching rule in the cache's order wins whichever way it was found.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/mime_cache.h"
#include "content/mime_magic.h"

namespace peruton {
namespace {

std::string U32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

struct TestMatchlet {
  std::uint32_t start;
  std::uint32_t range;
  std::string value;
  std::string mask;  // empty: none
  std::vector<TestMatchlet> children;
};

struct TestRule {
  std::string type;
  std::vector<TestMatchlet> matchlets;
};

// A mime.cache of version 1.2 holding only `rules`, in their order, every other list empty.
class CacheWriter {
 public:
  // The parents of types (a map, so sorted as the cache keeps them) go in its parent list.
  std::string Write(const std::vector<TestRule>& rules,
                    const std::map<std::string, std::vector<std::string>>& parents = {}) {
    bytes_.assign(40, '\0');
    bytes_[1] = 1;
    bytes_[3] = 2;
    const std::uint32_t none = Add(U32(0));
    for (std::uint32_t at = 4; at < 40; at += 4) bytes_.replace(at, 4, U32(none));
    std::string table;
    for (const TestRule& rule : rules) {
      const std::uint32_t type = Add(rule.type + '\0');
      table += U32(50) + U32(type) + U32(static_cast<std::uint32_t>(rule.matchlets.size())) +
               U32(Matchlets(rule.matchlets));
    }
    const std::uint32_t first = Add(table);
    bytes_.replace(24, 4,
                   U32(Add(U32(static_cast<std::uint32_t>(rules.size())) + U32(0) + U32(first))));
    std::string entries;
    for (const auto& [type, list] : parents) {
      std::string names = U32(static_cast<std::uint32_t>(list.size()));
      for (const std::string& parent : list) names += U32(Add(parent + '\0'));
      entries += U32(Add(type + '\0')) + U32(Add(names));
    }
    bytes_.replace(8, 4, U32(Add(U32(static_cast<std::uint32_t>(parents.size())) + entries)));
    return bytes_;
  }

 private:
  std::uint32_t Add(const std::string& piece) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += piece;
    return at;
  }

  std::uint32_t Matchlets(const std::vector<TestMatchlet>& matchlets) {
    std::string table;
    for (const TestMatchlet& m : matchlets) {
      const std::uint32_t value = Add(m.value);
      const std::uint32_t mask = m.mask.empty() ? 0 : Add(m.mask);
      const std::uint32_t children = m.children.empty() ? 0 : Matchlets(m.children);
      table += U32(m.start) + U32(m.range) + U32(1) +
               U32(static_cast<std::uint32_t>(m.value.size())) + U32(value) + U32(mask) +
               U32(static_cast<std::uint32_t>(m.children.size())) + U32(children);
    }
    return Add(table);
  }

  std::string bytes_;
};

TEST(MimeMagic, EachShapeOfRuleInTheCachesOrder) {
  const std::vector<TestRule> rules = {
      {"a/masked", {{0, 1, std::string("\x40Q", 2), std::string("\xF0\xFF", 2), {}}}},
      {"a/ranged", {{0, 64, "<html", "", {}}}},
      {"a/two-places", {{0, 1, "PK", "", {}}, {8, 1, "ZZ", "", {}}}},
      {"a/child", {{0, 1, "AB", "", {{4, 4, "CD", "", {}}}}}},
      {"a/late-range", {{100, 20, "<body", "", {}}}},
      {"a/never", {{0, 0, "N", "", {}}, {0, 1, "", "", {}}}},
      {"a/fixed-or-ranged", {{0, 1, "#!", "", {}}, {2, 15, "/env", "", {}}}},
      {"a/loose-mask", {{3, 1, "\x40", "\xF0", {}}}},
  };
  MimeMagic magic;
  ASSERT_TRUE(magic.Load(CacheWriter().Write(rules)));
  const std::string lt40(40, '<');
  const struct {
    std::string data;
    const char* type;  // null: no rule matches
  } cases[] = {
      {"", nullptr},
      {std::string("\x4FQ", 2), "a/masked"},
      {std::string("\x50Q", 2), nullptr},  // the masked nibble differs
      {std::string("\x4FR", 2), nullptr},
      {"..<html>", "a/ranged"},
      {std::string(62, '.') + "<html", "a/ranged"},  // the last place the range allows
      {std::string(64, '.') + "<html", nullptr},     // one past it
      {lt40 + "<html", "a/ranged"},                  // more '<' than a scan keeps
      {lt40 + std::string(30, '.') + "<html", nullptr},
      {"<htm", nullptr},
      {"PK", "a/two-places"},
      {"........ZZ", "a/two-places"},
      {"P", nullptr},
      {"AB..CD", "a/child"},
      {"AB.....CD", "a/child"},
      {"AB", nullptr},
      {"AB......CD", nullptr},                     // past the child's range
      {std::string("\x4FQ<html", 7), "a/masked"},  // every rule that matches: the first wins
      {"PK<html", "a/ranged"},
      {std::string(105, '<') + "<body", "a/late-range"},
      {std::string(100, '.') + "<body" + std::string(30, '.'), "a/late-range"},
      {std::string(119, '.') + "<body", "a/late-range"},
      {std::string(120, '.') + "<body", nullptr},
      {"N", nullptr},
      {"#!x", "a/fixed-or-ranged"},                 // by its value at a fixed offset
      {"............/env", "a/fixed-or-ranged"},    // by its value sought over a range alone
      {"................./env", nullptr},           // past the range
      {std::string("...\x4F", 4), "a/loose-mask"},  // a mask that keeps no byte whole
      {std::string("...\x5F", 4), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string* type = magic.Match(c.data);
    if (!c.type) {
      EXPECT_EQ(type, nullptr) << *type;
    } else {
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(*type, c.type);
    }
  }
}

// A hierarchy far deeper than the database's, and one with a loop: the first is followed to its
// end, the second round its loop once.
TEST(MimeHierarchy, DeepAndLoopingParents) {
  std::map<std::string, std::vector<std::string>> parents;
  std::string types;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "x/deep" + std::to_string(i);
    parents[name] = {"x/deep" + std::to_string(i + 1)};
    types += name + "\n";
  }
  parents["x/loop-a"] = {"x/loop-b"};
  parents["x/loop-b"] = {"x/loop-a"};
  types += "x/loop-a\nx/loop-b\ntext/x-mine\n";
  const std::string cache = CacheWriter().Write({}, parents);
  ASSERT_FALSE(CheckMimeCache(cache));
  std::vector<MimeGlobs> caches;
  caches.emplace_back(cache);
  const MimeHierarchy hierarchy(caches, {types});
  EXPECT_TRUE(hierarchy.Inherits("x/deep0", "x/deep100"));
  EXPECT_TRUE(hierarchy.Inherits("x/deep0", "application/octet-stream"));  // past the chain
  EXPECT_FALSE(hierarchy.Inherits("x/deep50", "x/deep10"));
  EXPECT_TRUE(hierarchy.Inherits("x/loop-a", "x/loop-b"));
  EXPECT_FALSE(hierarchy.Inherits("x/loop-a", "text/plain"));
  EXPECT_TRUE(hierarchy.Inherits("text/x-mine", "text/plain"));
  EXPECT_FALSE(hierarchy.Inherits("x/unlisted", "x/deep1"));  // no list names it
}

}  // namespace
}  // namespace peruton
