// CSV text (RFC 4180) for the command line's --csv output.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace peruton {

// How the cells of a record are written.
enum class CsvCells {
  // A cell that a spreadsheet would take for a formula (beginning with =, +, - or @) or that
  // would lose its first character there (tab, CR) gets an apostrophe before it, the usual
  // mark of a text cell; so does a cell beginning with an apostrophe, so that no two different
  // cells come out alike.
  kNeutralised,
  kRaw,  // every cell byte for byte
};

// Appends one record: fields separated by commas, a field quoted when it holds a quote, a comma,
// CR or LF (its quotes doubled), the record ended by CR LF.
void AppendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields,
                     CsvCells cells);

}  // namespace peruton
