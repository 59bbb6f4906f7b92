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
  MimeMagic() = default;
  // The matchlets point into values_: a copy would point into the original's.
  MimeMagic(const MimeMagic&) = delete;
  MimeMagic& operator=(const MimeMagic&) = delete;
  MimeMagic(MimeMagic&&) = default;
  MimeMagic& operator=(MimeMagic&&) = default;

  // Decodes the magic list of `cache`, the bytes of a mime.cache file of version 1.x, keeping a
  // copy of what matching needs. False, with nothing kept, when they are no such file or a
  // reference in them points outside them.
  bool Load(std::string_view cache);

  // The type of the first rule that matches `data`, in the cache's order (highest priority
  // first); null when none does. Of a rule that no value at a fixed offset admits, only the
  // values the index cannot rule out are tried.
  const std::string* Match(std::string_view data) const;

  // True when some rule names `type`: its content can be told by its bytes.
  bool HasRuleFor(std::string_view type) const;

 private:
  // One test: the `length` bytes of `value` somewhere in [start, start + range) of the data,
  // under `mask` when it has one; with children, one of them must match too. The bytes lie in
  // values_; the first kPrefix of them are kept here too, so that the test of a value that
  // differs early touches nothing but its matchlet.
  static constexpr std::size_t kPrefix = 8;
  struct Matchlet {
    const char* value;
    const char* mask;  // null, or `length` bytes
    char prefix[kPrefix];
    std::uint32_t start;
    std::uint32_t range;
    std::uint32_t length;
    std::uint32_t first_child;
    std::uint32_t children;
    // For an unmasked value sought over a range: which of the shared scans lists the places of
    // its first byte; kNoScan for the rest.
    std::uint8_t scan;
  };
  // A rule: its top-level matchlets, and among them those the index cannot rule out (sought over
  // a range, or under a mask that keeps no byte whole), listed at others_[first_other]. Its type
  // is types_[rule]. Where every one of those others has a scan, they can match only if one of
  // the scans in `other_scans` (a bit per scan) finds its byte.
  struct Rule {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t first_other = 0;
    std::uint32_t others = 0;
    std::uint32_t other_scans = 0;
    bool all_others_scanned = true;
  };

  // Values sought over a range mostly begin with one of a few bytes ('<', '/', '\n'). Each such
  // byte gets a scan: the places it occurs in the data up to where any of its values may begin,
  // found once per match and shared by all of its values.
  static constexpr std::uint8_t kNoScan = 0xFF;
  static constexpr std::size_t kMaxScans = 32;
  static constexpr std::size_t kScanPlaces = 32;  // more than this: the value is sought directly
  struct Scan {
    char byte;
    std::uint32_t end;  // the places of interest lie before this offset
  };
  class Scans;

  // The top-level values that sit at one offset are indexed by the byte each needs there. For
  // each such offset, a bit per byte value that admits rules; the rules admitted by the n-th of
  // those bytes are rules_by_byte_[entries_[first + n], entries_[first + n + 1]).
  struct OffsetIndex {
    std::uint32_t offset;
    std::uint32_t first;
    std::uint64_t bytes[4];
  };

  bool Decode(std::string_view bytes, std::uint32_t offset, std::uint32_t count, int depth,
              std::uint32_t& first);
  void KeepValues();
  void BuildIndex();
  void AssignScans();
  bool Matches(std::uint32_t first, std::uint32_t count, std::string_view data, Scans& scans) const;
  bool Holds(const Matchlet& m, std::string_view data, Scans& scans) const;
  bool MatchesOthers(const Rule& rule, std::string_view data, Scans& scans) const;
  static bool MatchOne(const Matchlet& m, std::string_view data, Scans& scans);
  static bool ValueAt(const Matchlet& m, const char* at);
  static bool Seek(const Matchlet& m, std::string_view data, std::size_t end);

  // The values and masks of every matchlet, one after the other; a vector, whose bytes stay where
  // they are when the object moves.
  std::vector<char> values_;
  std::vector<Matchlet> matchlets_;
  std::vector<Rule> rules_;
  std::vector<std::string> types_;
  std::vector<Scan> scans_;
  std::vector<OffsetIndex> offsets_;
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint32_t> rules_by_byte_;
  std::vector<std::uint32_t> others_;
  std::vector<std::uint64_t> with_others_;  // a bit per rule that has such matchlets
};

}  // namespace peruton
