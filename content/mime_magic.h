// The magic rules of a shared MIME-info cache file (mime.cache), decoded once and matched without
// locks: the same answers as the database's own reader, at a fraction of its cost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace peruton {

class MimeMagic {
 public:
  // Decodes the magic list of `cache`, the bytes of a mime.cache file of version 1.x. False, with
  // nothing kept, when they are no such file or a reference in them points outside them.
  bool Load(std::string cache);

  // The type of the first rule that matches `data`, in the cache's order (highest priority
  // first); null when none does.
  const std::string* Match(std::string_view data) const;

 private:
  // One test: `value` somewhere in [start, start + range) of the data, under `mask` when it has
  // one; with children, one of them must match too.
  struct Matchlet {
    std::uint32_t start;
    std::uint32_t range;
    std::string_view value;
    std::string_view mask;  // empty, or as long as value
    std::uint32_t first_child;
    std::uint32_t children;
  };
  struct Rule {
    std::string type;
    std::uint32_t first;
    std::uint32_t count;
  };

  bool Decode(std::uint32_t offset, std::uint32_t count, int depth, std::uint32_t& first);
  bool Matches(std::uint32_t first, std::uint32_t count, std::string_view data) const;
  static bool MatchOne(const Matchlet& m, std::string_view data);

  std::string cache_;
  std::vector<Matchlet> matchlets_;
  std::vector<Rule> rules_;
};

}  // namespace peruton
