// The analysis list's columns as CSV rows, for peruton-cli --csv and the window's saved list.
#include "view/csv.h"

namespace peruton {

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
    if (mark) out += '\'';
    for (char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

void AppendCsvHeader(std::string& out, bool content) {
  // Column 5 holds the name's judgement, so it is there only when the content type is asked for.
  // The path comes last, so the list's columns keep their places.
  if (content) {
    AppendCsvRecord(out,
                    {kReportHeadings[0], kReportHeadings[1], kReportHeadings[2], kReportHeadings[3],
                     kReportHeadings[4], kReportHeadings[5], kCsvPathHeading},
                    CsvCells::kRaw);
  } else {
    AppendCsvRecord(out,
                    {kReportHeadings[0], kReportHeadings[1], kReportHeadings[2], kReportHeadings[3],
                     kReportHeadings[4], kCsvPathHeading},
                    CsvCells::kRaw);
  }
}

void AppendCsvRow(std::string& out, const RowTexts& row, std::string_view path, bool content,
                  CsvCells cells) {
  if (content) {
    AppendCsvRecord(
        out, {row.name, row.cells[0], row.cells[1], row.cells[2], row.cells[3], row.check, path},
        cells);
  } else {
    AppendCsvRecord(out, {row.name, row.cells[0], row.cells[1], row.cells[2], row.cells[3], path},
                    cells);
  }
}

void AppendCsvRow(std::string& out, const FileInspection& r, CsvCells cells) {
  const std::string check = r.content_asked ? CheckText(r) : std::string();
  AppendCsvRow(out, RowTexts{r.name, {r.size_text, r.ext, r.description, DigestCell(r)}, check},
               r.path, r.content_asked, cells);
}

}  // namespace peruton
