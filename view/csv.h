// The analysis list as CSV text (RFC 4180): peruton-cli --csv and the window's saved list write
// the same bytes for the same files.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "view/analysis_list.h"
#include "view/file_inspection.h"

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

// The heading of the CSV column that names each file by its path as given.
inline constexpr const char* kCsvPathHeading = "パス";

// The analysis list's headings as a CSV record: file name, size, extension, description and
// digest; with the content type asked for, also the check column; then the path.
void AppendCsvHeader(std::string& out, bool content = false);
// One file's row under that header, from the texts of its list row and its path as given.
void AppendCsvRow(std::string& out, const RowTexts& row, std::string_view path, bool content,
                  CsvCells cells);
// The same from the file's inspection.
void AppendCsvRow(std::string& out, const FileInspection& record, CsvCells cells);

}  // namespace peruton
