// The analysis list's columns as CSV rows for peruton-cli --csv.
#include "cli/csv.h"

namespace peruton {

// Writes one record in a single pass over the fields, deciding the apostrophe and the quoting
// separately for each. No fields at all still give CR LF, and an empty field is written as nothing
// between its commas.
void AppendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields,
                     CsvCells cells) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    const bool mark = cells == CsvCells::kNeutralised && !field.empty() &&
                      std::string_view("=+-@\t\r'").find(field.front()) != std::string_view::npos;
    if (field.find_first_of("\",\r\n") == std::string_view::npos) {
      if (mark) out += '\'';
      out += field;
      continue;
    }
    out += '"';
    // The apostrophe goes inside the quotes, so it is part of the cell: =a,b becomes "'=a,b".
    if (mark) out += '\'';
    for (char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

}  // namespace peruton
