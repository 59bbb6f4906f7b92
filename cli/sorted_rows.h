// The rows of a sorted run: one compact row per file, held until every file is in.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "cli/file_kinds.h"

namespace peruton {

class SortedRows {
 public:
  // `keep_dump`: the rows keep the dump text (the text output with --dump shows it).
  explicit SortedRows(bool keep_dump) : keep_dump_(keep_dump) {}

  // Keeps what the outputs show of `record`: its path, numbers and flags, and its texts packed
  // in one string (most fit in the string itself, with no allocation of their own).
  void Add(const FileInspection& record);

  // Calls `write` with each row, rebuilt as a record, in the order the analysis list puts its
  // rows when sorted by `column` with sign `sign`; rows that compare equal keep their order.
  void WriteSorted(int column, int sign,
                   const std::function<void(const FileInspection&)>& write) const;

 private:
  struct Row {
    std::string path;
    std::string texts;  // the packed texts, each a length and its bytes
    std::int64_t size;
    std::int32_t error_number;
    std::uint32_t flags;
  };
  FileInspection Rebuild(const Row& row) const;

  const bool keep_dump_;
  std::deque<Row> rows_;  // a deque grows without moving what it holds
};

}  // namespace peruton
