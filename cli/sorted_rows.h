// The rows of a sorted run: one packed record per file, held until every file is in.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "cli/file_kinds.h"

namespace peruton {

class SortedRows {
 public:
  // `keep_dump`: the rows keep the dump text (the text output with --dump shows it).
  explicit SortedRows(bool keep_dump) : keep_dump_(keep_dump) {}

  // Keeps `record` whole but for the file it holds open (closed by then) and, unless asked to
  // keep it, its dump: packed in one string, most of it a byte per field.
  void Add(FileInspection&& record);

  // Calls `write` with each row, rebuilt as a record, in the order the analysis list puts its
  // rows when sorted by `column` with sign `sign`; rows that compare equal keep their order.
  void WriteSorted(int column, int sign,
                   const std::function<void(const FileInspection&)>& write) const;

 private:
  static FileInspection Rebuild(const std::string& row);

  const bool keep_dump_;
  std::deque<std::string> rows_;  // a deque grows without moving what it holds
};

}  // namespace peruton
