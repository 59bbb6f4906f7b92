// What both readers of the database share: the catch-all answers, the second look at a file
// whose first bytes gave one, and the answers about types kept once worked out. Header-only, as
// the QtCore module links nothing of ours.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "content/content_type.h"

namespace peruton {

inline constexpr std::string_view kPlainTextType = "text/plain";
inline constexpr std::string_view kGenericBinaryType = "application/octet-stream";
inline constexpr std::string_view kEmptyFileType = "application/x-zerosize";

// Whether a type found from the first bytes may still narrow with more of them: only the
// catch-all answers, as the rules that look further belong to kinds under them (a Word or Excel
// file in OLE storage, MOD music, QML).
inline bool MayNarrow(std::string_view type) {
  return type == kGenericBinaryType || type == kPlainTextType ||
         type == "application/x-ole-storage";
}

// Reads up to kContentReadLimit bytes from the start of `file` into `more` when `type`, the
// answer from `head`, may narrow and the file holds more than `head`. True when more was read.
inline bool ReadMore(std::string_view type, std::string_view head, InputFile* file,
                     std::string& more) {
  if (!file || !MayNarrow(type) || file->Size() <= head.size()) return false;
  more.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kContentReadLimit)));
  more.resize(file->ReadAt(0, more.data(), more.size()));
  return more.size() > head.size();
}

// A map by type name, found by a view of the name without a copy.
struct TypeNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
template <typename T>
using ByTypeName = std::unordered_map<std::string, T, TypeNameHash, std::equal_to<>>;

// The answers to "does this type inherit from that one", which every file of a run asks again
// of a few dozen types: each pair worked out once. Safe from several threads.
class InheritsAnswers {
 public:
  // The kept answer, else `work()`'s, kept.
  template <typename Work>
  bool Get(const std::string& type, const std::string& ancestor, Work work) const {
    {
      std::shared_lock lock(mutex_);
      if (auto of_type = answers_.find(type); of_type != answers_.end()) {
        if (auto found = of_type->second.find(ancestor); found != of_type->second.end()) {
          return found->second;
        }
      }
    }
    const bool inherits = work();
    std::unique_lock lock(mutex_);
    answers_[type].emplace(ancestor, inherits);
    return inherits;
  }

 private:
  mutable std::shared_mutex mutex_;
  mutable ByTypeName<ByTypeName<bool>> answers_;  // by type, then by ancestor
};

}  // namespace peruton
