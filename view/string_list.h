// A list of strings kept in one block of bytes, each string with where it ends.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace peruton {

// The paths of a command line are kept so: ten thousand of them take two allocations rather than
// ten thousand and half the memory. A program that starts touches every page of its memory for the
// first time, and on some virtual machines each such touch costs more than a file's inspection.
class StringList {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const StringList* list, std::size_t at) : list_(list), at_(at) {}
    std::string_view operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const StringList* list_ = nullptr;
    std::size_t at_ = 0;
  };

  StringList() = default;
  StringList(std::initializer_list<std::string_view> items) {
    for (std::string_view item : items) Add(item);
  }

  // Room for `count` strings of `bytes` bytes in all, taken at once.
  void Reserve(std::size_t count, std::size_t bytes) {
    ends_.reserve(count);
    bytes_.reserve(bytes);
  }
  void Add(std::string_view item) {
    bytes_.append(item);
    ends_.push_back(bytes_.size());
  }

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::string_view front() const { return (*this)[0]; }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  bool operator==(const StringList& other) const = default;

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;  // strings[i] is bytes_[ends_[i - 1], ends_[i])
};

}  // namespace peruton
