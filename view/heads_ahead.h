// The starts of the files a walk hands out, read a batch at a time ahead of their inspection.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "view/walk.h"

namespace peruton {

// Asks a HeadBatch for the items that come next, a batch at a time, and hands out what it found
// for each in turn. An item that is no path to a file (a folder that could not be listed, a
// list's entry too long, standard input) gets nothing, as does every item without a batch.
// The files of a batch are closed when the next batch is read and when this goes: each file
// handed out must be gone by then.
class HeadsAhead {
 public:
  // `batch` may be null; it must outlive this.
  HeadsAhead(HeadBatch* batch, std::size_t head_bytes) : batch_(batch), head_bytes_(head_bytes) {}
  ~HeadsAhead() {
    if (batch_) batch_->Release();
  }
  HeadsAhead(const HeadsAhead&) = delete;
  HeadsAhead& operator=(const HeadsAhead&) = delete;

  // What the batch found for the next item, `upcoming(j)` being the j-th item from it on (null
  // past the last one known yet), or null.
  FileHead* Next(const std::function<const WalkItem*(std::size_t)>& upcoming) {
    if (!batch_) return nullptr;
    if (next_ == places_.size()) Load(upcoming);
    const std::size_t place = places_[next_++];
    return place == kNone ? nullptr : &(*heads_)[place];
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void Load(const std::function<const WalkItem*(std::size_t)>& upcoming) {
    paths_.clear();
    places_.clear();
    next_ = 0;
    const WalkItem* item = upcoming(0);
    for (std::size_t j = 1; item && paths_.size() < batch_->Capacity(); item = upcoming(j++)) {
      if (item->unlisted || item->too_long_entry != 0 || item->path == "-") {
        places_.push_back(kNone);
      } else {
        places_.push_back(paths_.size());
        paths_.push_back(&item->path);
      }
    }
    if (places_.empty()) places_.push_back(kNone);  // asked past the last item known
    heads_ = &batch_->Read(paths_, head_bytes_);
    // A batch may take fewer paths than asked; the rest go path by path.
    for (std::size_t& place : places_) {
      if (place != kNone && place >= heads_->size()) place = kNone;
    }
  }

  HeadBatch* const batch_;
  const std::size_t head_bytes_;
  std::vector<const std::string*> paths_;
  std::vector<std::size_t> places_;  // each item's place in *heads_, or kNone
  std::size_t next_ = 0;             // the next item's place in places_
  std::vector<FileHead>* heads_ = nullptr;
};

}  // namespace peruton
